// Images of the content generator: float RGB pixels, sampling with wrap-around, and the file
// encoders the game reads (JPEG through TurboJPEG, 24-bit BMP) plus PNG (libpng) for the sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TColor {
    float R = 0, G = 0, B = 0;
};

inline TColor operator+(TColor A, TColor B) { return {A.R + B.R, A.G + B.G, A.B + B.B}; }
inline TColor operator-(TColor A, TColor B) { return {A.R - B.R, A.G - B.G, A.B - B.B}; }
inline TColor operator*(TColor A, float S) { return {A.R * S, A.G * S, A.B * S}; }
inline TColor operator*(TColor A, TColor B) { return {A.R * B.R, A.G * B.G, A.B * B.B}; }
inline TColor Lerp(TColor A, TColor B, float T) { return A + (B - A) * T; }
/// A colour from 0..255 components, for readable palettes.
inline TColor Rgb(int R, int G, int B) { return {float(R) / 255.0f, float(G) / 255.0f, float(B) / 255.0f}; }

class TImage {
public:
    TImage() = default;
    TImage(int Width, int Height, TColor Fill = {});

    int Width() const { return W; }
    int Height() const { return H; }
    TColor& At(int X, int Y) { return Pixels[size_t(Y) * size_t(W) + size_t(X)]; }
    const TColor& At(int X, int Y) const { return Pixels[size_t(Y) * size_t(W) + size_t(X)]; }
    /// Bilinear sample at pixel coordinates (pixel centres at +0.5), wrapping at the edges.
    TColor SampleWrap(float X, float Y) const;
    /// Bilinear sample at pixel coordinates, clamped to the edges.
    TColor SampleClamp(float X, float Y) const;
    /// Rows top first, three bytes red, green, blue per pixel, each rounded from [0, 1].
    std::vector<uint8_t> Rgb8() const;
    /// Copies Source into this image with its top-left corner at (X, Y), clipped.
    void Blit(const TImage& Source, int X, int Y);
    /// Box-filtered reduction to Width by Height (both at most the current size).
    TImage Reduced(int Width, int Height) const;

private:
    int W = 0, H = 0;
    std::vector<TColor> Pixels;
};

using TBytes = std::vector<uint8_t>;

/// Baseline JPEG, 4:4:4, fixed quality: deterministic for one libjpeg-turbo version.
TBytes EncodeJpeg(const TImage& Image, int Quality);
/// Uncompressed 24-bit Windows bitmap, rows bottom first as the format stores them.
TBytes EncodeBmp(const TImage& Image);
/// 8-bit RGB PNG without time or text chunks.
TBytes EncodePng(const TImage& Image);

/// Whether Bytes start as a JPEG file does (FF D8 FF).
bool IsJpeg(const TBytes& Bytes);
/// Decodes a JPEG (TurboJPEG, stopping at its first warning, so a file cut short is refused) or a
/// PNG (libpng) held in Bytes. Throws std::runtime_error with the reason when it is neither, is
/// damaged, or has a side of 0 or above MaxSide pixels.
TImage DecodePicture(const TBytes& Bytes, int MaxSide);
/// The whole file at Path; throws std::runtime_error when it cannot be read or holds more than
/// MaxBytes.
TBytes ReadFileBytes(const std::string& Path, size_t MaxBytes);

/// Writes Bytes to Path (making its folders) unless the file already holds exactly them, so an
/// unchanged asset keeps its time stamp. Throws std::runtime_error when writing fails.
void WriteIfChanged(const std::string& Path, const TBytes& Bytes);
