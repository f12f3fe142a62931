/*
 * A process-wide atomic pointer holds the probe, so one thread may set it while others reach
 * stages.
 */
#include "engine/writer/save_stage.h"

#include <atomic>

namespace tallowin {

namespace {

std::atomic<TSaveStageProbe> installedProbe{nullptr};

}  // namespace

void SetSaveStageProbe(TSaveStageProbe probe) {
    installedProbe.store(probe);
}

void ReachSaveStage(TSaveStage stage) {
    if (const TSaveStageProbe probe = installedProbe.load()) probe(stage);
}

}  // namespace tallowin
