// The manifest reader: the identifier rule, the value forms, one fixture per
// refusal message (with its line number), the accepted edge cases, and a
// differential check of the shared line grammar against Python's tomllib.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include <sys/wait.h>

#include "tests/mods/mods_test_util.h"

using namespace RERIReriru;

TEST(ModIds, IdentifierRule) {
  const std::string max(96, 'a');
  struct Case {
    std::string id;
    bool ok;
  } cases[] = {
      {"a", true},      {"a.b", true},       {"a..b", true},  {"-a", true},        {"a_", true},
      {"123", true},    {max, true},         {"", false},     {".a", false},       {"a.", false},
      {"aB", false},    {"a b", false},      {"a/b", false},  {max + "a", false},  {"caf\xc3\xa9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_id(c.id), c.ok) << c.id;
}

TEST(ModValues, StringIntBoolAndAddressForms) {
  std::string s;
  EXPECT_TRUE(parse_string(R"( "a\"b\\c\n\r\t" )", s));
  EXPECT_EQ(s, "a\"b\\c\n\r\t");
  EXPECT_TRUE(parse_string(R"("a"b")", s));  // an unescaped inner quote is copied
  EXPECT_EQ(s, "a\"b");
  EXPECT_TRUE(parse_string("\"\"", s));
  EXPECT_EQ(s, "");
  for (const char* bad : {"\"", "abc", "'abc'", R"("a\q")", R"("abc\")", "\"abc"}) EXPECT_FALSE(parse_string(bad, s)) << bad;

  int64_t i = 0;
  EXPECT_TRUE(parse_int(" -42 ", i));
  EXPECT_EQ(i, -42);
  EXPECT_TRUE(parse_int("9223372036854775807", i));
  for (const char* bad : {"", "9223372036854775808", "1.5", "0x10", "12a", "- 1"}) EXPECT_FALSE(parse_int(bad, i)) << bad;

  bool b = false;
  EXPECT_TRUE(parse_bool(" true", b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(parse_bool("True", b));

  uint32_t a = 0;
  struct Addr {
    const char* text;
    bool ok;
    uint32_t value;
  } addrs[] = {{"0x8000", true, 0x8000}, {"\" 0X10 \"", true, 16}, {"010", true, 8}, {"4294967295", true, 0xFFFFFFFF},
               {"4294967296", false, 0}, {"'5'", false, 0},       {"\"\"", false, 0}, {"0x", false, 0},
               {"-1", false, 0},         {"12z", false, 0}};
  for (const Addr& c : addrs) {
    EXPECT_EQ(parse_hex_u32(c.text, a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.value) << c.text;
    }
  }
  std::string odd = "tab\there \"q\" back\\slash\nline\r";
  EXPECT_EQ(quote_toml(odd), R"("tab\there \"q\" back\\slash\nline\r")");
  EXPECT_TRUE(parse_string(quote_toml(odd), s));
  EXPECT_EQ(s, odd);
}

namespace {

struct ManifestFixture : ::testing::Test {
  ScratchDir dir;
  Package pkg;
  std::string error;
  bool read(const std::string& text) {
    pkg = Package{};
    error.clear();
    write_bytes(dir / "manifest.toml", text);
    return read_manifest(dir / "manifest.toml", pkg, &error);
  }
};

}  // namespace

TEST_F(ManifestFixture, EveryRefusalMessage) {
  const std::string head = manifest_head();  // 12 lines
  const std::string sha(64, 'a');
  const std::string opt = "[[option]]\nfeature = \"f\"\nid = \"o\"\nlabel = \"Speed\"\n";
  const std::string res = "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"Image\"\n";
  const std::string patch = "[[patch]]\nfeature = \"f\"\nid = \"p\"\n";
  const std::string var = "[[variant]]\nfeature = \"f\"\nid = \"v\"\nmodule = \"main\"\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"single-bracket table", "format_version = 1\n\n[table]\n", "invalid manifest line 3"},
      {"bare words after comments", head + "# note\n\njust words\n", "invalid manifest line 15"},
      {"unclosed header is a key line", head + "[[feature\n", "invalid manifest line 13"},
      {"unknown section", head + "[[bogus]]\n", "unsupported manifest section [[bogus]]"},
      {"empty section", head + "[[ ]]\n", "unsupported manifest section [[]]"},
      {"choice before option", head + "[[option.choice]]\n", "option.choice appears before option"},
      {"unknown package key", "colour = \"red\"\n", "invalid or unsupported manifest field 'colour' on line 1"},
      // The manifest's own bytes, quoted printable and cut: a 5,039-byte key
      // of letters, control bytes and invalid UTF-8.
      {"a long key of control and invalid bytes",
       "\x1b[2J\xff\xc3" + std::string(5034, 'k') + " = 1\n",
       "invalid or unsupported manifest field '\\x1B[2J\\xFF\\xC3" + std::string(74, 'k') + "...' on line 1"},
      {"a section of control bytes", head + "[[feat\x07\x7f\xe2\x80\xae]]\n",
       "unsupported manifest section [[feat\\x07\\x7F\\xE2\\x80\\xAE]]"},
      {"a label of control bytes", head + "[[option]]\nfeature = \"f\"\nid = \"o\"\nlabel = \"Sp\x1b\\r\"\ndefault = \"yes\"\n",
       "Sp\\x1B\\x0D must be true or false"},
      {"format_version 2", "format_version = 2\n", "invalid or unsupported manifest field 'format_version' on line 1"},
      {"quoted format_version", "\nformat_version = \"1\"\n",
       "invalid or unsupported manifest field 'format_version' on line 2"},
      {"other resolver", "resolver = \"greedy\"\n", "invalid or unsupported manifest field 'resolver' on line 1"},
      {"bad escape", "name = \"a\\q\"\n", "invalid or unsupported manifest field 'name' on line 1"},
      {"backslash before the closing quote", "name = \"abc\\\"\n",
       "invalid or unsupported manifest field 'name' on line 1"},
      {"key of another section", head + "rom_sha256 = \"x\"\n",
       "invalid or unsupported manifest field 'rom_sha256' on line 13"},
      {"boolean as string", head + "default_enabled = \"true\"\n",
       "invalid or unsupported manifest field 'default_enabled' on line 13"},
      {"unknown option type", head + opt + "type = \"float\"\n",
       "invalid or unsupported manifest field 'type' on line 17"},
      {"resource size 0", head + res + "size = 0\n", "invalid or unsupported manifest field 'size' on line 17"},
      {"nine boot pokes", head + var + "boot_pokes = \"1=1,2=2,3=3,4=4,5=5,6=6,7=7,8=8,9=9\"\n",
       "invalid or unsupported manifest field 'boot_pokes' on line 17"},
      {"boot poke past 24 bits", head + var + "boot_pokes = \"0x1000000=1\"\n",
       "invalid or unsupported manifest field 'boot_pokes' on line 17"},
      {"boot poke without '='", head + var + "boot_pokes = \"0x10\"\n",
       "invalid or unsupported manifest field 'boot_pokes' on line 17"},
      {"selector address past work RAM", head + var + "selector_wram = \"0x20000=1\"\n",
       "invalid or unsupported manifest field 'selector_wram' on line 17"},
      {"selector value 256", head + var + "selector_wram = \"0x10=256\"\n",
       "invalid or unsupported manifest field 'selector_wram' on line 17"},
      {"boot entry past 24 bits", head + var + "boot_entry = 0x1000000\n",
       "invalid or unsupported manifest field 'boot_entry' on line 17"},
      {"plugin before its feature",
       head.substr(0, head.find("[[feature]]")) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n",
       "plugin has an invalid feature or id"},
      {"plugin with a bad id", head + "[[plugin]]\nfeature = \"f\"\nid = \"Bad\"\n",
       "plugin has an invalid feature or id"},
      {"missing format_version", head.substr(19), "manifest is missing required package fields"},
      {"no target", "format_version = 1\nid = \"d\"\nversion = \"1\"\nname = \"D\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n",
       "manifest is missing required package fields"},
      {"upper-case id", "format_version = 1\nid = \"Demo\"\n", "manifest is missing required package fields"},
      {"upper-case target digest",
       head + "[[target]]\ngame_id = \"g\"\nrom_sha256 = \"" + std::string(64, 'A') + "\"\n",
       "manifest has an invalid target"},
      {"duplicate feature", head + "[[feature]]\nid = \"f\"\nname = \"Again\"\n",
       "manifest has an invalid or duplicate feature"},
      {"option without label", head + "[[option]]\nfeature = \"f\"\nid = \"o\"\n", "manifest has an invalid option"},
      {"option of an unknown feature", head + "[[option]]\nfeature = \"g\"\nid = \"o\"\nlabel = \"L\"\n",
       "manifest has an invalid option"},
      {"duplicate option in one feature", head + opt + opt, "manifest has an invalid option"},
      {"boolean default", head + opt + "default = \"yes\"\n", "Speed must be true or false"},
      {"integer without default", head + opt + "type = \"integer\"\nmax = 10\n", "Speed is outside its allowed range"},
      {"integer off its step", head + opt + "type = \"integer\"\nmax = 20\nstep = 3\ndefault = 10\n",
       "Speed is outside its allowed range"},
      {"integer with step 0", head + opt + "type = \"integer\"\nmax = 20\nstep = 0\ndefault = 0\n",
       "Speed is outside its allowed range"},
      {"unknown choice", head + opt + "type = \"choice\"\ndefault = \"x\"\n[[option.choice]]\nvalue = \"y\"\nlabel = \"Y\"\n",
       "Speed has an unknown choice"},
      {"choice without label", head + opt + "type = \"choice\"\ndefault = \"y\"\n[[option.choice]]\nvalue = \"y\"\n",
       "choice option has no valid choices"},
      {"bad shared key", head + res + "shared_key = \"Shared\"\n", "manifest has an invalid shared resource key or sha256"},
      {"bad normalized sha256", head + res + "normalized_sha256 = \"abc\"\n",
       "manifest has an invalid shared resource key or sha256"},
      {"resource without label", head + "[[external_rom]]\nfeature = \"f\"\nid = \"r\"\n", "manifest has an invalid resource"},
      {"duplicate resource", head + res + res, "manifest has an invalid resource"},
      {"bad sha1", head + res + "normalized_sha1 = \"" + std::string(40, 'G') + "\"\n",
       "manifest has an invalid resource sha1"},
      {"bad resource sha256", head + res + "sha256 = \"" + std::string(63, 'a') + "\"\n",
       "manifest has an invalid resource sha256"},
      {"patch with ..", head + patch + "file = \"a/../b.ips\"\n", "manifest has an invalid patch"},
      {"patch from the root", head + patch + "file = \"/b.ips\"\n", "manifest has an invalid patch"},
      {"patch from a backslash", head + patch + "file = \"\\\\b.ips\"\n", "manifest has an invalid patch"},
      {"patch with a drive", head + patch + "file = \"c:b.ips\"\n", "manifest has an invalid patch"},
      {"patch without file", head + patch, "manifest has an invalid patch"},
      {"patch target digest", head + patch + "file = \"b.ips\"\ntarget_sha256 = \"xyz\"\n",
       "manifest has an invalid patch target_sha256"},
      {"variant without module", head + "[[variant]]\nfeature = \"f\"\nid = \"v\"\n",
       "manifest has an invalid or duplicate variant"},
      {"duplicate variant", head + var + var, "manifest has an invalid or duplicate variant"},
      {"unknown source_rom", head + var + "source_rom = \"r\"\n",
       "variant 'v' names a source_rom that is not an external_rom of its feature"},
      {"unknown patch", head + var + "patch = \"p\"\n", "variant 'v' names a patch that is not declared by its feature"},
      {"save namespace leaving saves", head + var + "save_namespace = \"../..\"\n",
       "variant 'v' has an invalid save_namespace"},
      {"save namespace with a folder", head + var + "save_namespace = \"a/b\"\n",
       "variant 'v' has an invalid save_namespace"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read(c.text)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
  Package fresh;
  std::string e;
  EXPECT_FALSE(read_manifest(dir / "absent.toml", fresh, &e));
  EXPECT_EQ(e, "cannot open manifest: " + (dir / "absent.toml").string());
}

TEST_F(ManifestFixture, AcceptedForms) {
  const std::string body = "resolver = \"declarative\"\nsave_compatibility = \"any\"\n" + manifest_head() +
                           "description = \"say \\\"hi\\\" # not a comment\" # a comment\r\n"
                           "group = \"a # b\"\n"
                           "default_enabled = true\n"
                           "[[ feature ]]\nid = \"g\"\nname = \"G\"\nname = \"Second\"\n"
                           "[[plugin]]\nfeature = \"f\"\nid = \"p.one\"\n"
                           "[[plugin]]\nfeature = \"f\"\nid = \"p.two\"\n"
                           "[[option]]\nfeature = \"f\"\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\n"
                           "max = 20\nstep = 5\ndefault = 010\n"
                           "[[option]]\nfeature = \"g\"\nid = \"n\"\nlabel = \"N2\"\ndefault = true\n"
                           "[[resource]]\nfeature = \"f\"\nid = \"dir\"\nlabel = \"Pack\"\nformat = \"folder\"\n"
                           "[[external_rom]]\nfeature = \"f\"\nid = \"file\"\nlabel = \"Image\"\nrequired = false\n"
                           "[[resource]]\nfeature = \"f\"\nid = \"n64\"\nlabel = \"Cart\"\nformat = \"n64\"\n"
                           "[[patch]]\nfeature = \"f\"\nid = \"p\"\nfile = \"sub\\\\x.bps\"\n"
                           "[[variant]]\nfeature = \"f\"\nid = \"v\"\nmodule = \"main\"\nsource_rom = \"file\"\n"
                           "patch = \"p\"\nboot_pokes = \" 0x10=1, ,0x7E0020 = 0xFF \"\nboot_entry = 0x8000\n"
                           "selector_wram = \"0x1FFFF=255\"\n"
                           "[[variant]]\nfeature = \"g\"\nid = \"w\"\nmodule = \"m\"\nboot_entry = \"0x8000\"\n";
  // After a header there is no way back to the package keys.
  ASSERT_FALSE(read(body + "resolver = \"declarative\"\n"));
  EXPECT_EQ(error.rfind("invalid or unsupported manifest field 'resolver'", 0), 0u);
  ASSERT_TRUE(read(body)) << error;
  ASSERT_EQ(pkg.features.size(), 2u);
  EXPECT_EQ(pkg.features[0].description, "say \"hi\" # not a comment");
  EXPECT_EQ(pkg.features[0].group, "a # b");
  EXPECT_TRUE(pkg.features[0].default_enabled);
  EXPECT_EQ(pkg.features[0].plugins, (std::vector<std::string>{"p.one", "p.two"}));
  EXPECT_EQ(pkg.features[1].name, "Second");  // a repeated key replaces
  EXPECT_EQ(pkg.features[1].group, "General");
  ASSERT_EQ(pkg.options.size(), 2u);
  EXPECT_EQ(pkg.options[0].default_value, "10");
  EXPECT_EQ(pkg.options[1].default_value, "true");
  ASSERT_EQ(pkg.resources.size(), 3u);
  EXPECT_EQ(pkg.resources[0].file_patterns, "");
  EXPECT_EQ(pkg.resources[0].file_description, "");
  EXPECT_EQ(pkg.resources[1].file_patterns, "*");
  EXPECT_EQ(pkg.resources[1].file_description, "Owner resource");
  EXPECT_FALSE(pkg.resources[1].required);
  EXPECT_EQ(pkg.resources[2].file_patterns, "*.z64,*.v64,*.n64");
  EXPECT_FALSE(pkg.resources[2].file_description.empty());
  ASSERT_EQ(pkg.variants.size(), 2u);
  const Variant& v = pkg.variants[0];
  EXPECT_EQ(v.display_name, "v");
  EXPECT_EQ(v.save_namespace, "v");
  ASSERT_EQ(v.boot_pokes.size(), 2u);
  EXPECT_EQ(v.boot_pokes[1].address, 0x7E0020u);
  EXPECT_EQ(v.boot_pokes[1].value, 0xFF);
  EXPECT_EQ(v.boot_entry, 0x8000u);
  EXPECT_TRUE(v.has_selector_wram);
  EXPECT_EQ(v.selector_wram_address, 0x1FFFFu);
  EXPECT_EQ(v.selector_wram_value, 255);
  EXPECT_EQ(pkg.variants[1].boot_entry, 0x8000u);
}

TEST(ModOptions, ValueCheck) {
  Option o;
  o.label = "Level";
  EXPECT_TRUE(validate_option_value(o, "false", nullptr));  // a new option is a boolean
  std::string m;
  EXPECT_FALSE(validate_option_value(o, "1", &m));
  EXPECT_EQ(m, "Level must be true or false");
  o.type = OptionType::integer;
  o.max = 10;
  o.step = 5;
  for (const char* ok : {"0", "5", "10"}) EXPECT_TRUE(validate_option_value(o, ok, nullptr)) << ok;
  for (const char* bad : {"3", "15", "-5", "x", ""}) {
    m.clear();
    EXPECT_FALSE(validate_option_value(o, bad, &m)) << bad;
    EXPECT_EQ(m, "Level is outside its allowed range");
  }
  o.min = INT64_MIN;
  o.max = INT64_MAX;
  o.step = 2;
  EXPECT_TRUE(validate_option_value(o, "9223372036854775806", nullptr));  // no overflow in value - min
  EXPECT_FALSE(validate_option_value(o, "9223372036854775807", nullptr));
}

// ---- differential check against tomllib on the shared subset ----

namespace {

// Our reading of a file in the shared subset: "table#index.key=type:value"
// lines, sorted, with strings in hex so that any byte compares.
std::string our_canonical(const std::string& text, bool& ok) {
  std::map<std::string, int> counts;
  std::string table = "#0";
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string raw;
  ok = true;
  while (std::getline(in, raw)) {
    std::string line = clean_line(raw);
    if (line.empty()) continue;
    if (line.size() > 3 && line.rfind("[[", 0) == 0 && line.compare(line.size() - 2, 2, "]]") == 0) {
      std::string name = trim(std::string_view(line).substr(2, line.size() - 4));
      table = name + "#" + std::to_string(counts[name]++);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      ok = false;
      continue;
    }
    std::string key = trim(std::string_view(line).substr(0, eq)), value = trim(std::string_view(line).substr(eq + 1));
    std::string s;
    int64_t i = 0;
    bool b = false;
    std::string out;
    if (parse_string(value, s)) {
      out = "s:";
      char hex[3];
      for (unsigned char c : s) std::snprintf(hex, sizeof hex, "%02x", c), out += hex;
    } else if (parse_bool(value, b)) {
      out = b ? "b:true" : "b:false";
    } else if (parse_int(value, i)) {
      out = "i:" + std::to_string(i);
    } else {
      ok = false;
      continue;
    }
    lines.push_back(table + "." + key + "=" + out);
  }
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  return joined;
}

const char kPythonCanonical[] = R"PY(
import sys
try:
    import tomllib
except ImportError:
    sys.exit(77)
def val(v):
    if isinstance(v, bool): return "b:" + ("true" if v else "false")
    if isinstance(v, int): return "i:" + str(v)
    if isinstance(v, str): return "s:" + v.encode("utf-8").hex()
    raise SystemExit("unexpected type")
for path in sys.argv[1:]:
    try:
        with open(path, "rb") as f: doc = tomllib.load(f)
    except tomllib.TOMLDecodeError:
        print("=== refused"); continue
    lines = []
    for k, v in doc.items():
        if isinstance(v, list):
            for n, t in enumerate(v):
                for kk, vv in t.items(): lines.append(f"{k}#{n}.{kk}={val(vv)}")
        else:
            lines.append(f"#0.{k}={val(v)}")
    print("=== ok")
    for l in sorted(lines): print(l)
)PY";

}  // namespace

TEST(ModGrammar, AgreesWithTomllibOnTheSharedSubset) {
  ScratchDir dir;
  const std::vector<std::string> accepted = {
      "format_version = 1\nid = \"demo\"\n",
      "# only a comment\n\n  name   =   \"spaced\"   # trailing\n",
      "a = \"quote \\\" inside # not a comment\"\nb = \"back\\\\slash\"\nc = \"\\n\\r\\t\"\n",
      "n = -42\np = +7\nbig = 9223372036854775807\nsmall = -9223372036854775808\nz = 0\n",
      "t = true\nf = false\n",
      "u = \"caf\xc3\xa9 \xe2\x9c\x93\"\nempty = \"\"\n",
      "top = 1\n\n[[feature]]\nid = \"a\"\n[[feature]]\nid = \"b\"\non = true\n[[target]]\ngame_id = \"g\"\n",
      "crlf = \"yes\"\r\n[[x]]\r\nk = 5\r\n",
      "[[ spaced ]]\nk = \"v\"\n",
  };
  const std::vector<std::string> refused = {
      "a = \"bad \\q escape\"\n", "a = \"open\n", "a = bare\n", "a = 'single'x\n", "just words\n", "a = \"x\" y\n",
  };
  std::string args;
  int n = 0;
  for (const auto* set : {&accepted, &refused})
    for (const std::string& text : *set) {
      fs::path p = dir / ("case" + std::to_string(n++) + ".toml");
      write_bytes(p, text);
      args += " '" + p.string() + "'";
    }
  write_bytes(dir / "canon.py", kPythonCanonical);
  std::string cmd = "python3 '" + (dir / "canon.py").string() + "'" + args;
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, got);
  int status = pclose(pipe);
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 127))
    GTEST_SKIP() << "python3 with tomllib not available";
  ASSERT_EQ(status, 0) << output;
  std::vector<std::string> theirs;
  size_t pos = 0;
  while ((pos = output.find("=== ", pos)) != std::string::npos) {
    size_t next = output.find("\n=== ", pos + 1);
    theirs.push_back(output.substr(pos, next == std::string::npos ? std::string::npos : next + 1 - pos));
    pos = next == std::string::npos ? output.size() : next + 1;
  }
  ASSERT_EQ(theirs.size(), accepted.size() + refused.size()) << output;
  for (size_t i = 0; i < accepted.size(); ++i) {
    bool ok = false;
    std::string ours = our_canonical(accepted[i], ok);
    EXPECT_TRUE(ok) << accepted[i];
    EXPECT_EQ("=== ok\n" + ours, theirs[i]) << accepted[i];
  }
  for (size_t i = 0; i < refused.size(); ++i) {
    bool ok = true;
    our_canonical(refused[i], ok);
    EXPECT_FALSE(ok) << refused[i];
    EXPECT_EQ(theirs[accepted.size() + i], "=== refused\n") << refused[i];
  }
}
