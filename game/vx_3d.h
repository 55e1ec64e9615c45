// The level grid and its file, and everything drawn in 3D: the backdrop and frame, the cells,
// the hero, the lights, and the menu's button quads.
#pragma once

#include <cstdint>

constexpr int32_t LevelWidth = 32;
constexpr int32_t LevelHeight = 22;

constexpr uint8_t CellEmpty = 0;
constexpr uint8_t CellBrick = 1;
constexpr uint8_t CellClay = 2;
constexpr uint8_t CellLadder = 3;
constexpr uint8_t CellRope = 4;
constexpr uint8_t CellStart = 5;
constexpr uint8_t CellChest = 9;

/// 704 cells, row by row; cell (x, y) is byte (y - 1) * 32 + (x - 1).
extern uint8_t LevelCells[LevelWidth * LevelHeight];

/// Reads Name + ".txtx" over the grid and puts the hero on the last start cell found. A file that
/// is missing, not a regular file, not 704 bytes long or holds a byte that is no cell code is
/// refused with a log line: false, and the grid and the hero stay as they were.
bool LoadLevel(const char* Name);
/// The code of cell (X, Y); 0 outside 1..32 by 1..22.
uint8_t LevelCell(int32_t X, int32_t Y);

/// One corner of a box face, laid out for the interleaved format GL_T2F_N3F_V3F.
struct TBoxCorner {
    float S, T, NX, NY, NZ, X, Y, Z;
};
/// The 24 corners of a box from (X, Y, Z) to (X + SX, Y + SY, Z + SZ), four a face, in the order
/// DrawBox draws them, its texture repeated Tile times across each face.
void BoxCorners(float X, float Y, float Z, float SX, float SY, float SZ, float Tile, TBoxCorner (&Out)[24]);
void DrawBox(float X, float Y, float Z, float SX, float SY, float SZ, float Tile);
/// The 16 corners of the frame's four quads (floor, right wall, left wall, ceiling) in the order
/// DrawFrame draws them, drawn with the frame texture after the backdrop box.
void FrameCorners(TBoxCorner (&Out)[16]);
void DrawFrame();
/// Draws a level mesh at cell X, Y (rows go down the screen), from its vertex buffer when UseVBO.
void DrawMeshAt(int32_t Mesh, int32_t X, int32_t Y, bool UseVBO);
void DrawLevel();
/// The hero where it stands, from its vertex buffer when UseVBO.
void DrawHero(bool UseVBO);
void DrawButton(uint32_t Tex, int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Alpha);

void SetupLight(int32_t N);
void SetLightColor(int32_t N, float R, float G, float B);
void SetLightPosition(int32_t N, float X, float Y, float Z);
/// Lighting on, light 0 off, lights 1 and 2 white and positional relative to the eye.
void SetupGameLights();
