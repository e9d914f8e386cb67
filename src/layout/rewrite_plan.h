// Every check that must pass before a layout file is rewritten, in the order they are made,
// and the new file's bytes when they all pass. Pure: whoever writes a layout asks here first.
#pragma once

#include <optional>

#include "config/configuration.h"
#include "services/text/byte_string.h"

namespace deadkeys {

struct RewriteRefusal {
  enum Reason {
    kNoSignature,          // the file does not start with "DS"
    kTableTooEarly,        // no marker far enough into the file for the dead keys
    kGroupMismatch,        // group: its base line and its result line give different counts
    kTooManyEntries,       // more than 255 results
    kTooLong,              // the new file would pass 32767 bytes
    kTableWouldMove,       // a zero byte the new table holds would be taken for its marker
    kDeadKeysWouldChange,  // the new size field would overwrite a dead key
  };
  Reason reason;
  // The group (1..5) whose two lines cause it; 0 when no group does.
  int group = 0;
};

struct RewritePlan {
  std::optional<RewriteRefusal> refusal;
  int table_start = 0;
  ByteString new_image;  // when there is no refusal

  bool Accepted() const { return !refusal; }
};

// The check made before the configuration is read.
std::optional<RewriteRefusal> CheckLayoutImage(const ByteString& image);

// The rewrite of image with configuration for the known layout whose choice is keyboard (it
// sets the size field), from the table start the image gives. The new image is accepted only
// when the program's own rules read it back with the same table start and dead keys. The new
// image is built on the old one: move it in where it is not needed after.
RewritePlan PlanRewrite(ByteString image, const Configuration& configuration, int keyboard);

}  // namespace deadkeys
