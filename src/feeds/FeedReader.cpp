/*
 * Turns feed addresses into items for the page boxes, choosing between the cache and a download,
 * and lets no failure escape. ReadFeed trims and checks the address, then ReadFeedOrThrow asks the
 * FeedCache: offline it only parses the stored copy, while online a copy younger than freshFor is
 * parsed as it is and anything else is fetched with the stored validators. Every failure goes
 * through Fallback, which parses the cached body when there is one and writes the warning line.
 * ReadFeeds reads each distinct address once on worker threads and maps the results back to the
 * list's order.
 */
#include "feeds/FeedReader.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/TextLines.h"
#include "feeds/FeedCache.h"
#include "feeds/FeedParser.h"

namespace leafwright {

namespace {

    std::int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    std::string Quoted(const std::string& address)
    {
        return "Feed \"" + address + "\"";
    }

    // What the box shows when the feed itself could not be read.
    FeedRead Fallback(std::string reason, const std::optional<CachedFeed>& cached, const std::string& address)
    {
        FeedRead read;
        if (cached) {
            // A cached copy that does not parse either counts as no copy, so the box falls back to
            // the heading link alone.
            try {
                read.items = ParseFeed(cached->body, address, cached->charset);
            } catch (const std::exception&) {
                read.items.clear();
            }
        }
        const std::size_t n = read.items.size();
        if (n > 0)
            read.warning = std::move(reason) + "; its box shows the " + std::to_string(n) + " item"
                + (n == 1 ? "" : "s") + " kept from an earlier download.";
        else
            read.warning = std::move(reason) + "; its box shows the heading link only.";
        return read;
    }

    FeedRead ReadFeedOrThrow(const std::string& address, const FeedOptions& options)
    {
        const FeedCache cache(options.cacheFolder);
        std::optional<CachedFeed> cached = cache.Load(address);
        if (options.offline) {
            if (!cached)
                return Fallback(
                    Quoted(address) + ": offline, and the cache holds no copy of it", cached, address);
            try {
                return { ParseFeed(cached->body, address, cached->charset), {} };
            } catch (const std::exception& e) {
                // The cached copy is what just failed, so it is not handed to Fallback to be
                // parsed a second time.
                return Fallback(e.what(), std::nullopt, address);
            }
        }

        const std::int64_t now = Now();
        // fetchedAt <= now turns away a copy stamped in the future, which would otherwise stay
        // fresh indefinitely. Example: fetched at 1000, now 4000, freshFor 3600: 3000 < 3600, so
        // the copy is used without a download.
        if (cached && cached->fetchedAt <= now && now - cached->fetchedAt < options.freshFor.count()) {
            try {
                return { ParseFeed(cached->body, address, cached->charset), {} };
            } catch (const std::exception&) {
                cached.reset(); // a copy that no longer parses is fetched again
            }
        }

        // With no usable copy the validators are empty, so the request carries neither ETag nor
        // Last-Modified.
        const FetchValidators validators = cached ? cached->validators : FetchValidators {};
        FetchAnswer answer = FetchFeed(address, validators, options.limits);
        if (answer.kind == FetchAnswer::Kind::Failed)
            return Fallback(Quoted(address) + ": " + answer.error, cached, address);

        CachedFeed fresh;
        if (answer.kind == FetchAnswer::Kind::NotModified) {
            // Dereferencing cached here requires NotModified to come only for a request that
            // carried validators, which exist only when cached holds a copy; the stored body is
            // kept as it is.
            fresh = std::move(*cached);
        } else {
            fresh.address = address;
            fresh.validators = std::move(answer.validators);
            fresh.charset = std::move(answer.charset);
            fresh.body = std::move(answer.body);
        }
        // Renewed on both paths, so a revalidated copy counts as fresh for another freshFor.
        fresh.fetchedAt = now;
        FeedRead read;
        try {
            read.items = ParseFeed(fresh.body, address, fresh.charset);
        } catch (const std::exception& e) {
            // The new body is not stored, so the next build tries the server again.
            return Fallback(e.what(), cached, address);
        }
        // Storing comes only after a successful parse; a failed store still returns the items,
        // with a warning.
        try {
            cache.Store(fresh);
        } catch (const std::exception& e) {
            read.warning = Quoted(address) + " was read but not kept for the next build: " + e.what();
        }
        return read;
    }

} // namespace

FeedRead ReadFeed(const std::string& rawAddress, const FeedOptions& options)
{
    const std::string address(Trim(rawAddress));
    try {
        // An address that is not http or https never reaches the cache or the network.
        if (!IsHttpAddress(address))
            return Fallback(Quoted(address) + ": not an http or https address", std::nullopt, address);
        return ReadFeedOrThrow(address, options);
    } catch (const std::exception& e) {
        // Anything thrown along the way, from the cache included, becomes a warning with no cached
        // items.
        return Fallback(Quoted(address) + ": " + e.what(), std::nullopt, address);
    }
}

FeedBoxes ReadFeeds(
    const std::vector<std::string>& feeds, const FeedOptions& options, const std::function<void()>& idle)
{
    // Addresses are compared after trimming: for {"a", " a", "b"}, distinct is {"a", "b"} and
    // feedToDistinct is {0, 0, 1}.
    std::vector<std::string> distinct;
    std::unordered_map<std::string, std::size_t> indexOf;
    std::vector<std::size_t> feedToDistinct;
    for (const std::string& feed : feeds) {
        const std::string address(Trim(feed));
        const auto [it, added] = indexOf.emplace(address, distinct.size());
        if (added)
            distinct.push_back(address);
        feedToDistinct.push_back(it->second);
    }

    std::vector<FeedRead> reads(distinct.size());
    std::atomic<std::size_t> next { 0 };
    std::size_t done = 0;
    std::mutex mutex;
    std::condition_variable finished;
    {
        std::vector<std::jthread> workers;
        // At least one worker, and never more than there are addresses; with none, no worker
        // starts and the wait below ends at once.
        const std::size_t count = std::min(std::max<std::size_t>(options.parallel, 1), distinct.size());
        for (std::size_t w = 0; w < count; ++w)
            workers.emplace_back([&] {
                // next++ on the atomic hands each index to exactly one worker; a worker stops at
                // the first index past the end.
                for (std::size_t i = next++; i < distinct.size(); i = next++) {
                    // Each worker writes only its own slot of reads, and the mutex taken to count
                    // publishes that write to the waiting thread.
                    reads[i] = ReadFeed(distinct[i], options);
                    const std::lock_guard lock(mutex);
                    ++done;
                    finished.notify_all();
                }
            });
        std::unique_lock lock(mutex);
        while (done < distinct.size()) {
            // The timed wait lets idle run about every 50 ms even while no read finishes; the lock
            // is released during idle so workers can still count.
            finished.wait_for(lock, std::chrono::milliseconds(50));
            if (idle && done < distinct.size()) {
                lock.unlock();
                idle();
                lock.lock();
            }
        }
    } // the workers are joined here, also when `idle` throws

    FeedBoxes boxes;
    // Warnings follow distinct, the order of first appearance, so an address listed twice warns
    // once.
    for (const FeedRead& read : reads)
        if (!read.warning.empty())
            boxes.warnings.push_back(read.warning);
    boxes.items.reserve(feeds.size());
    // Each list entry gets its own copy of its feed's items, so a repeated address appears in
    // every box that names it.
    for (const std::size_t i : feedToDistinct)
        boxes.items.push_back(reads[i].items);
    return boxes;
}

} // namespace leafwright
