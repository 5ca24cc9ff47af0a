// OpenGL 3.3 core entry points, loaded through SDL_GL_GetProcAddress once a
// context is current. Callers use the kgl* pointers.
#pragma once

#include <SDL3/SDL_opengl.h>

#define KAVOSET_GL_FUNCS(X)                                                   \
  X(decltype(&::glGetString), GetString)                                            \
  X(decltype(&::glGetIntegerv), GetIntegerv)                                        \
  X(decltype(&::glGetError), GetError)                                              \
  X(decltype(&::glViewport), Viewport)                                              \
  X(decltype(&::glClearColor), ClearColor)                                          \
  X(decltype(&::glClear), Clear)                                                    \
  X(decltype(&::glEnable), Enable)                                                  \
  X(decltype(&::glDisable), Disable)                                                \
  X(decltype(&::glBlendFunc), BlendFunc)                                            \
  X(decltype(&::glReadPixels), ReadPixels)                                          \
  X(decltype(&::glPixelStorei), PixelStorei)                                        \
  X(decltype(&::glGenTextures), GenTextures)                                        \
  X(decltype(&::glDeleteTextures), DeleteTextures)                                  \
  X(decltype(&::glBindTexture), BindTexture)                                        \
  X(decltype(&::glTexImage2D), TexImage2D)                                          \
  X(decltype(&::glTexSubImage2D), TexSubImage2D)                                    \
  X(decltype(&::glTexParameteri), TexParameteri)                                    \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                    \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                  \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                          \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                    \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                          \
  X(PFNGLBUFFERDATAPROC, BufferData)                                          \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                          \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                        \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)              \
  X(decltype(&::glDrawArrays), DrawArrays)                                          \
  X(PFNGLCREATESHADERPROC, CreateShader)                                      \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                      \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                    \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                        \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                              \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                      \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                    \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                      \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                        \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                      \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                            \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                    \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                          \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                          \
  X(PFNGLGETATTRIBLOCATIONPROC, GetAttribLocation)                            \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                            \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                            \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                            \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                            \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                              \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                          \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)

#define KAVOSET_GL_DECLARE(type, name) extern type kgl##name;
KAVOSET_GL_FUNCS(KAVOSET_GL_DECLARE)
#undef KAVOSET_GL_DECLARE

// Loads every entry point above. Returns false (and names the first missing
// function in *missing) when one is absent or the context is below 3.3.
bool gl_loader_load(const char** missing);
