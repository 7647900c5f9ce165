#pragma once

// Pictures for tests, made in memory: encoded by Qt's writers, or written
// byte by byte where Qt has no writer (GIF) or where a test needs a file
// that lies about itself (a PNG header declaring any size).

#include <QImage>

#include <cstdint>
#include <string>

// Red, green, blue and white quadrants (red at the top left).
QImage QuadrantPicture(int width = 8, int height = 6);
QImage SolidPicture(int width, int height, QRgb colour);
// The picture in a file format Qt writes ("PNG", "JPEG", "BMP", ...).
std::string EncodePicture(const QImage& image, const char* format, int quality = -1);
// A PNG that states its size and then holds two bytes of pixel data.
std::string PngHeaderOnly(uint32_t width, uint32_t height);
// A one-pixel GIF whose only pixel is palette entry 0, red.
extern const std::string kRedGif;
