#pragma once

#include <QString>

namespace shell {

// Registers the embedded typefaces and makes the style names "Myriad Pro" and "Lotta Script"
// resolve to them (the originals cannot be shipped: Open Sans and Dancing Script stand in).
// The substitution also reaches the texts inside the SVG art pieces.
class Typefaces
{
public:
    // Safe to call more than once; only the first call registers.
    static void install();
    [[nodiscard]] static QString myriadProFamily();
    [[nodiscard]] static QString lottaScriptFamily();
};

} // namespace shell
