// A resource limit set for the length of a test and put back afterwards.
#pragma once

#include <qd/resourcelimits.h>

namespace qdtest {

class TScopedLimit {
 public:
  TScopedLimit(TResourceLimit Limit, int64_t Value) : FLimit(Limit), FBefore(GetResourceLimit(Limit)) {
    SetResourceLimit(Limit, Value);
  }
  ~TScopedLimit() { SetResourceLimit(FLimit, FBefore); }
  TScopedLimit(const TScopedLimit&) = delete;
  TScopedLimit& operator=(const TScopedLimit&) = delete;

 private:
  const TResourceLimit FLimit;
  const int64_t FBefore;
};

}  // namespace qdtest
