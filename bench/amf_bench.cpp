// Encode and decode speed of a 100-item store answer, as value and as whole answer packet.
#include "amf/Amf.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

amf::Value storeAnswer(int items)
{
    amf::Value answer = amf::Value::array();
    for (int i = 0; i < items; ++i) {
        amf::Value item = amf::Value::object();
        if (i == 0)
            item.set("sessionStatus", amf::Value::string("VALID"));
        const std::string n = std::to_string(i + 1);
        item.set("title", amf::Value::string("Birds of the Coto Doñana, volume " + n));
        item.set("description",
                 amf::Value::string("A field guide with maps, calls and the best months for each "
                                    "of the marshes, pine woods and dunes; item "
                                    + n + " of the store, with notes from local guides."));
        item.set("link", amf::Value::string("https://shop.example.org/items/" + n));
        item.set("image1", amf::Value::string("item" + n + "_small.png"));
        item.set("image2", amf::Value::string("item" + n + "_large.png"));
        item.set("dvd", amf::Value::string(i % 3 == 0 ? "1" : "0"));
        item.set("book", amf::Value::string(i % 3 == 1 ? "1" : "0"));
        item.set("pack", amf::Value::string(i % 3 == 2 ? "1" : "0"));
        answer.append(std::move(item));
    }
    return answer;
}

// Runs f repeatedly for about a second after a warm-up and prints the rate.
template<typename F>
void measure(const char *name, std::size_t bytes, F &&f)
{
    using clock = std::chrono::steady_clock;
    for (int i = 0; i < 50; ++i)
        f();
    long ops = 0;
    const auto start = clock::now();
    auto elapsed = clock::duration::zero();
    while (elapsed < std::chrono::seconds(1)) {
        for (int i = 0; i < 50; ++i)
            f();
        ops += 50;
        elapsed = clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%-28s %10.0f ops/s %9.2f us/op %8.1f MB/s\n", name, ops / seconds,
                seconds * 1e6 / ops, bytes * ops / seconds / 1e6);
}

} // namespace

int main()
{
    const amf::Value answer = storeAnswer(100);
    const std::vector<std::uint8_t> value = amf::encodeAmf3(answer);
    const std::vector<std::uint8_t> packet = amf::encodePacket(amf::makeResult("/1", answer));
    std::printf("store answer: 100 items, AMF3 value %zu bytes, answer packet %zu bytes\n",
                value.size(), packet.size());

    volatile std::size_t sink = 0;
    measure("encode AMF3 value", value.size(), [&] { sink = sink + amf::encodeAmf3(answer).size(); });
    measure("decode AMF3 value", value.size(), [&] {
        const auto r = amf::decodeAmf3(value);
        sink = sink + (r.ok() ? r.value().dense().size() : 0);
    });
    const amf::Packet answerPacket = amf::makeResult("/1", answer);
    measure("encode answer packet", packet.size(),
            [&] { sink = sink + amf::encodePacket(answerPacket).size(); });
    measure("decode answer packet", packet.size(), [&] {
        const auto r = amf::decodePacket(packet);
        sink = sink + (r.ok() ? r.value().messages.size() : 0);
    });
    return sink == 0 ? 1 : 0;
}
