// The single point interface texts pass through; one language only.
#pragma once

const char* launcher_i18n_language();  // "en"
// The text as it is; "" for null.
const char* launcher_i18n_text(const char* text);
