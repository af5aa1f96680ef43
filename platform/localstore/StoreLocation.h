#pragma once

#include <QString>

namespace platform {

// Where the file of a named store lies: TARVELO_DATA_DIR when set (tests, benchmarks, the
// headless tool), else the app's data location. The store name comes from configuration, so
// it is encoded into a single file name that cannot leave that folder.
class StoreLocation
{
public:
    StoreLocation() = delete;

    [[nodiscard]] static QString folder();
    // Letters, digits, '-' and '_' stay as they are; every other byte of the UTF-8 name
    // (also '.', '/', '\\' and '%') becomes %XX. The empty name becomes "%".
    [[nodiscard]] static QString fileNameFor(const QString &storeName);
    [[nodiscard]] static QString filePathFor(const QString &storeName);
};

} // namespace platform
