/// The TIME.INI reader: items separated by commas or CR line ends, quoted items,
/// the name list up to "[END]". Read once at start-up; every failure raises.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/signal_requests.h"

namespace bbstime {

/// Reads TIME.INI of the current directory under FileNumber 1. A stop asked of `signals`,
/// looked at between items, ends the program normally.
Settings readSettings(FileService& files, const SignalRequests& signals = {});
/// The next item of an Input file; raises 62 when none is left.
ByteString readItem(FileService& files, FileNumber number,
                    SourceLocation where = SourceLocation::current());
/// True when no byte is left or the next byte is 26; takes nothing.
bool atEndOfFile(FileService& files, FileNumber number,
                 SourceLocation where = SourceLocation::current());
/// a-z and the CP437 letters of the table to upper case; other bytes unchanged.
ByteString upperCase(const ByteString& text);

}  // namespace bbstime
