// Feeds arbitrary bytes, cut into three names at NUL bytes, to the name order the server and the
// app both list by: it must be a consistent order (the same answer both ways round, transitive,
// a name equal to itself), the same whether keys are made once or per comparison, and its key
// must be valid UTF-8 whatever the name held.
#include "text/NameOrder.h"
#include "text/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tarvelo::text;
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::string_view names[3];
    for (std::string_view &name : names) {
        const std::size_t cut = rest.find('\0');
        name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    for (const std::string_view &name : names) {
        if (nameOrderCompare(name, name) != 0 || !isValidUtf8(nameOrderKey(name)))
            std::abort();
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int ij = sign(nameOrderCompare(names[i], names[j]));
            if (ij != -sign(nameOrderCompare(names[j], names[i]))
                || ij != sign(NameOrderEntry(names[i]).compare(NameOrderEntry(names[j]))))
                std::abort();
        }
    }
    const int ab = sign(nameOrderCompare(names[0], names[1]));
    const int bc = sign(nameOrderCompare(names[1], names[2]));
    const int ac = sign(nameOrderCompare(names[0], names[2]));
    if (ab <= 0 && bc <= 0 && ac > 0)
        std::abort();
    if (ab >= 0 && bc >= 0 && ac < 0)
        std::abort();
    return 0;
}
