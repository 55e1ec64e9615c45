// 2D drawing in window pixels and text in .fon bitmap fonts.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TD2D : public TInterface<ID2D> {
public:
    TD2D();
    ~TD2D() override;

    void Point(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) override;
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t Color, uint8_t Alpha, float Width, bool Smooth) override;
    void Quad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Color, uint8_t Alpha, bool Fill, bool Textured) override;
    void GradientQuad(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t C1, uint32_t C2, uint32_t C3, uint32_t C4, uint8_t Alpha) override;
    void Circle(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t Segments, uint32_t Color, uint8_t Alpha) override;
    void Reserved(int32_t X, int32_t Y, uint32_t Color, uint8_t Alpha) override;
    void TranslucentQuad(int32_t X, int32_t Y, int32_t W, int32_t H) override;
    int32_t FontLoad(const char* FileName) override;
    void TextOut(int32_t Font, int32_t X, int32_t Y, const char* Text, uint32_t Color, uint8_t Alpha, double Scale, int32_t Step) override;

private:
    void Print(const std::string& Text);
};
