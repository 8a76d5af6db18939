/*
 * Resolves the data and cache folders, walks them on the blocking pool and hands both totals, or
 * an error, to the callback. An unresolved folder or a refused job is answered before the call
 * returns; otherwise the answer is posted to the main thread.
 */
#include <exception>
#include <memory>
#include <utility>

#include "shell/platform/tasks.h"
#include "storage_info/storage_info.h"

namespace korvalun::storage_info {

// The same walk as the page's report, so that the About dialog and klNativeStorage.status()
// never disagree about how much the folders hold.
void measure(const shell::Config& config, shell::StorageFiguresDone done) {
    auto data_dir = shell::app_data_dir(config.identifier);
    if (!data_dir) {
        done(std::unexpected(data_dir.error()));
        return;
    }
    auto cache_dir = shell::app_cache_dir(config.identifier);
    if (!cache_dir) {
        done(std::unexpected(cache_dir.error()));
        return;
    }
    // Shared because the job and the refusal branch below both need the callback; moved into the
    // job alone, it would be out of reach when queuing fails.
    auto answer = std::make_shared<shell::StorageFiguresDone>(std::move(done));
    const bool queued = shell::tasks::spawn_blocking(
        [answer, data = std::move(*data_dir), cache = std::move(*cache_dir)]() mutable {
            Result<shell::StorageFigures> result = fail("the folders could not be measured");
            try {
                // The data total already includes the cache: separate folders of 100 and 30 bytes
                // give 130 and 30, so adding the two counts the cache twice.
                const nlohmann::json counted = report(cache, data);
                result = shell::StorageFigures{
                    .data_dir = std::move(data),
                    .data_bytes = counted.at("appDataBytes").get<std::uint64_t>(),
                    .cache_dir = std::move(cache),
                    .cache_bytes = counted.at("appCacheBytes").get<std::uint64_t>(),
                };
            } catch (const std::exception& e) {
                result = fail(e.what());
            }
            shell::tasks::post_to_main(
                [answer, result = std::move(result)]() mutable { (*answer)(std::move(result)); });
        });
    if (!queued) {
        (*answer)(fail("the task runtime is shutting down and no longer runs jobs"));
    }
}

}  // namespace korvalun::storage_info
