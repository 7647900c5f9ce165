#pragma once

// Writes a picture of a page as a PNG file: 8-bit RGB rows without
// filtering, deflated at zlib's fastest level in up to four bands of rows
// side by side (one stream; each band starts without the others' history).
// Page pictures are mostly flat colour: this takes a fraction of a general
// image writer's time and the files stay as small. Any decoder reads them;
// the pixels are exact.

class QImage;

// False, with nothing or part of a file written, when path cannot be
// written or zlib fails.
[[nodiscard]] bool WritePagePng(const QImage& image, const char* path);
