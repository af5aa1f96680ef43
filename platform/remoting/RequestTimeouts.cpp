#include "remoting/RequestTimeouts.h"

#include <QNetworkRequest>

#include <atomic>

namespace {

// Milliseconds; read by requests on any thread.
std::atomic<long long> treeLimit{RequestTimeouts::DefaultTree.count()};
std::atomic<long long> callLimit{RequestTimeouts::DefaultCall.count()};
std::atomic<long long> floorBytes{RequestTimeouts::DefaultFloor.bytes};
std::atomic<long long> floorWindow{RequestTimeouts::DefaultFloor.window.count()};

std::atomic<long long> &slot(RequestTimeouts::Kind kind)
{
    return kind == RequestTimeouts::Kind::Tree ? treeLimit : callLimit;
}

} // namespace

std::chrono::milliseconds RequestTimeouts::limit(Kind kind)
{
    return std::chrono::milliseconds(slot(kind).load());
}

void RequestTimeouts::setLimit(Kind kind, std::chrono::milliseconds limit)
{
    const auto fallback = kind == Kind::Tree ? DefaultTree : DefaultCall;
    slot(kind).store((limit.count() > 0 ? limit : fallback).count());
}

void RequestTimeouts::apply(QNetworkRequest &request, Kind kind)
{
    // Qt restarts this timer whenever bytes move, so a large answer that keeps arriving is not
    // cut off; only silence is.
    request.setTransferTimeout(int(limit(kind).count()));
}

RequestTimeouts::ProgressFloor RequestTimeouts::progressFloor()
{
    return {floorBytes.load(), std::chrono::milliseconds(floorWindow.load())};
}

void RequestTimeouts::setProgressFloor(ProgressFloor floor)
{
    if (floor.bytes <= 0 || floor.window.count() <= 0)
        floor = DefaultFloor;
    floorBytes.store(floor.bytes);
    floorWindow.store(floor.window.count());
}
