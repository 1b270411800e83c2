/*
 * Grabs a screen area again about every 20 ms until the predicate accepts the grab or the timeout
 * passes, and returns the last grab either way, so callers must test the result themselves.
 * grabUntilSettled also requires two grabs in a row to be equal.
 */
#pragma once

#include <thread>

namespace e2e {

template <typename Predicate>
QImage XSession::grabUntil(QRect area, Predicate predicate, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    QImage picture = grab(area);
    while (!predicate(picture) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        picture = grab(area);
    }
    return picture;
}

template <typename Predicate>
QImage XSession::grabUntilSettled(QRect area, Predicate predicate, std::chrono::milliseconds timeout)
{
    QImage previous;
    return grabUntil(
        area,
        [&](const QImage& picture) {
            // The first grab is compared with an empty image, so a non-empty first grab never
            // counts as settled: at least two grabs are taken.
            const bool settled = picture == previous && predicate(picture);
            previous = picture;
            return settled;
        },
        timeout);
}

} // namespace e2e
