#pragma once
// A dataset's controls off while alive (see TClientDataSet::DisableControls):
// a walk over its rows tells the grids once, when it ends on any path. The
// dataset must outlive it.

#include "platform/TClientDataSet.h"

namespace plat {

class DisabledControls {
public:
    explicit DisabledControls(TClientDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
    ~DisabledControls() { ds_.EnableControls(); }
    DisabledControls(const DisabledControls&) = delete;
    DisabledControls& operator=(const DisabledControls&) = delete;

private:
    TClientDataSet& ds_;
};

}  // namespace plat
