// Feeds arbitrary bytes to the offline store's splitter of the country tree, whole and cut into
// chunks at places the input picks: both must hand over the same pieces and end the same way,
// every country head must have its sites offset inside it, and every site a comments cut that
// puts it back together. The same bytes, read as a tree index, must survive a trip through the
// encoder.
#include "localstore/TreePieces.h"
#include "localstore/TreeSplitter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Recorder : public platform::TreeSplitter::Handler
{
public:
    std::vector<std::string> pieces;

    bool site(std::string_view json) override
    {
        if (json.empty() || json.front() != '{' || json.back() != '}')
            std::abort();
        if (const auto split = platform::splitSite(json); split && split->commentsAt != std::string::npos) {
            if (split->commentsAt > split->head.size()
                || split->head.substr(0, split->commentsAt) + split->comments + split->head.substr(split->commentsAt) != json)
                std::abort();
        }
        pieces.push_back("s" + std::string(json));
        return true;
    }
    bool country(std::string head, std::size_t sitesAt) override
    {
        if (sitesAt != std::string::npos
            && (sitesAt == 0 || sitesAt >= head.size() || head[sitesAt - 1] != '[' || head[sitesAt] != ']'))
            std::abort();
        pieces.push_back("c" + std::to_string(sitesAt) + head);
        return true;
    }
};

struct Run {
    std::vector<std::string> pieces;
    bool ok;
    std::string error;
};

// A small bound, so that inputs of a few kilobytes reach it.
constexpr std::size_t MaxPiece = 512;

Run split(std::string_view input, std::string_view cuts)
{
    Recorder recorder;
    platform::TreeSplitter splitter(recorder, MaxPiece);
    bool going = true;
    std::size_t at = 0;
    for (std::size_t i = 0; going && at < input.size(); ++i) {
        const std::size_t size = cuts.empty() ? input.size() : 1 + static_cast<unsigned char>(cuts[i % cuts.size()]) % 64;
        const std::string_view chunk = input.substr(at, size);
        going = splitter.feed(chunk);
        at += chunk.size();
    }
    const bool ok = going && splitter.finish();
    return {recorder.pieces, ok, splitter.error()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // The first eight bytes choose the chunk sizes; the rest is the answer.
    const std::string_view cuts = bytes.substr(0, 8);
    const std::string_view input = bytes.substr(cuts.size());
    const Run whole = split(input, {});
    const Run chunked = split(input, cuts);
    if (whole.ok != chunked.ok || whole.error != chunked.error || whole.pieces != chunked.pieces)
        std::abort();
    // Nothing stops the splitter here: it ends well or says why not.
    if (whole.ok != whole.error.empty())
        std::abort();

    if (const auto index = platform::TreeIndex::decode(bytes)) {
        const std::string encoded = index->encode();
        const auto again = platform::TreeIndex::decode(encoded);
        if (!again || !(*again == *index) || again->encode() != encoded)
            std::abort();
    }
    return 0;
}
