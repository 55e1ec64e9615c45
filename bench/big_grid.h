// The large model both sides of the model benchmark hold: a rolling surface of Cells by Cells quads
// (two triangles each) on shared vertices, each with its smooth normal. 1415 cells a side make
// 4,004,450 triangles on 2,005,056 vertices.
#pragma once

#include <cmath>
#include <cstdint>

namespace big_grid {

constexpr int32_t Cells = 1415;
constexpr int32_t Side = Cells + 1;
constexpr int64_t VertexCount = int64_t(Side) * Side;
constexpr int64_t TriangleCount = int64_t(Cells) * Cells * 2;

/// The same surface one cell a side smaller, under the importer's limit of 4,000,000 triangles:
/// 3,998,792 triangles on 2,002,225 vertices.
constexpr int32_t ImportCells = Cells - 1;

/// Position and normal of vertex (Column, Row), the surface over -1..1 in x and y, z up, of
/// Across cells a side.
inline void Vertex(int32_t Column, int32_t Row, float Position[3], float Normal[3], int32_t Across = Cells) {
    const float x = -1 + 2.0f * float(Column) / float(Across), y = -1 + 2.0f * float(Row) / float(Across);
    Position[0] = x, Position[1] = y, Position[2] = 0.05f * std::sin(6 * x) * std::cos(6 * y);
    const float dx = 0.3f * std::cos(6 * x) * std::cos(6 * y), dy = -0.3f * std::sin(6 * x) * std::sin(6 * y);
    const float length = std::sqrt(dx * dx + dy * dy + 1);
    Normal[0] = -dx / length, Normal[1] = -dy / length, Normal[2] = 1 / length;
}

/// The three vertex indexes (Row * (Across + 1) + Column) of triangle T, of Across cells a side.
inline void Triangle(int64_t T, int32_t Corners[3], int32_t Across = Cells) {
    const int64_t quad = T / 2;
    const int32_t column = int32_t(quad % Across), row = int32_t(quad / Across);
    const int32_t a = row * (Across + 1) + column, b = a + 1, d = a + Across + 1, e = d + 1;
    if (T % 2 == 0)
        Corners[0] = a, Corners[1] = b, Corners[2] = e;
    else
        Corners[0] = a, Corners[1] = e, Corners[2] = d;
}

} // namespace big_grid
