// Heightmap terrain.
#pragma once

#include <string>

#include "com.h"
#include "interfaces.h"

class TMAP : public TInterface<IMAP> {
public:
    TMAP();
    ~TMAP() override;

    void Draw() override;
    bool Load(const char* FileName) override;

private:
    void Print(const std::string& Text);
};
