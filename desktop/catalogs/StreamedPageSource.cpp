/*
 * Turns asynchronous catalog fetches into blocking page reads. Read rounds the width up, takes a
 * shared future from Fetch and waits on it with no lock held, so a slow page does not hold up
 * reads of others. A failure travels as a message beside the bytes, and Read turns a non-empty one
 * into an exception.
 */
#include "StreamedPageSource.h"

#include "CatalogClient.h"

#include <QCoreApplication>
#include <QUrl>

#include <chrono>
#include <stdexcept>

StreamedPageSource::StreamedPageSource(const CatalogClient& client, const Velloran::CatalogPageStream& stream)
    : _client(client.Link()), _stream(stream), _waitMilliseconds(client.TimeoutMilliseconds() * 2 + 5000) {}

int StreamedPageSource::WidthStep(int width) {
    // Rounds up to a multiple of 256 and keeps the result between 256 and 4096: 600 gives 855 /
    // 256 * 256 = 768.
    constexpr int step = 256;
    return qMin(FullWidth, qMax(step, (width + step - 1) / step * step));
}

std::shared_future<StreamedPageSource::Fetched> StreamedPageSource::Fetch(int page, int width) {
    std::lock_guard<std::mutex> lock(_lock);
    // A wider copy serves a narrower request, not the other way round.
    for (auto held = _held.begin(); held != _held.end(); ++held) {
        if (held->page != page || held->width < width)
            continue;
        // A failure is not kept: the next read tries again.
        const bool failed = held->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                            !held->result.get().message.isEmpty();
        // The failed entry stays in the list; the new one goes in front of it and is found first.
        if (failed)
            break;
        _held.splice(_held.begin(), _held, held);
        return _held.front().result;
    }
    auto promise = std::make_shared<std::promise<Fetched>>();
    Held held{page, width, promise->get_future().share()};
    const QUrl address(QString::fromStdString(_stream.PageAddress(page, width)));
    const bool asked = CatalogClient::FetchBytes(_client, address, [promise](const QByteArray& body, const QString& message) {
        promise->set_value({body, message});
    });
    if (!asked)
        promise->set_value({{}, QCoreApplication::translate("StreamedPageSource", "The catalog connection is closed.")});
    _held.push_front(held);
    // An entry may be dropped while still arriving: its readers hold the future and the callback
    // holds the promise.
    if (_held.size() > HeldPages)
        _held.pop_back();
    return held.result;
}

void StreamedPageSource::Read(int page, int width, Velloran::VByteArray& out) {
    if (page < 0 || page >= _stream.pageCount)
        throw std::out_of_range(
            QCoreApplication::translate("StreamedPageSource", "This comic has no page %1.").arg(page + 1).toStdString());
    const std::shared_future<Fetched> result = Fetch(page, width <= 0 ? FullWidth : WidthStep(width));
    if (result.wait_for(std::chrono::milliseconds(_waitMilliseconds)) != std::future_status::ready)
        throw std::runtime_error(
            QCoreApplication::translate("StreamedPageSource", "The catalog did not send page %1.").arg(page + 1).toStdString());
    const Fetched& fetched = result.get();
    if (!fetched.message.isEmpty())
        throw std::runtime_error(fetched.message.toStdString());
    out = Velloran::VByteArray(fetched.body.constData(), static_cast<long>(fetched.body.size()));
}
