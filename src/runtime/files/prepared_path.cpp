/*
 * Works out once what a path's text alone decides; later members read prepared_, so it must stay
 * declared before them.
 */
#include "runtime/files/prepared_path.h"

namespace bbstime {

// The explicit length 3 keeps the zero byte in the searched set.
PreparedPath::PreparedPath(const ByteString& path)
    : given_(path),
      prepared_(prepareDosPath(path)),
      nameAllowed_(!prepared_.empty() &&
                   prepared_.find_first_of(ByteString("*?\0", 3)) == ByteString::npos),
      device_(devicePrefixOf(prepared_)),
      exact_(exactPathText(prepared_)) {
  if (exact_.drive == 0) exactNative_ = exact_.belowRoot.full();
}

}  // namespace bbstime
