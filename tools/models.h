// The four models of the level, modelled in code in file coordinates: a cell spans x 0..1,
// y -1..0 (the front, toward the viewer, at -1) and z 0..1 (up), as the renderer turns them.
#pragma once

#include "mesh.h"

struct TModel {
    TMeshBuilder Mesh;
    TMeshKind Kind = TMeshKind::Material;
    TMaterial Material;
};

TModel MakeLadder(); ///< two rails and four rungs; wears the brick texture bound before it
TModel MakeRope();   ///< a thick twisted rope along x near the top of the cell, sagging between its ends
TModel MakeChest();  ///< an open chest heaped with gold bars; wears the gold bar image
TModel MakeHero();   ///< a small figure in a hat, 0.8 of a cell tall, facing the viewer
