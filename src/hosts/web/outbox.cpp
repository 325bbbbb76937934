/*
 * One mutex guards what the show's thread leaves for the page's thread, and Take empties it into a
 * batch. A new picture or mode replaces the one waiting, so a slow page gets only the newest.
 * Text, messages and trace lines pile up in order until taken.
 */
#include "hosts/web/outbox.h"

#include <cstring>

namespace webhost {

void Outbox::Picture(uint64_t n, const pc::Picture& picture) {
  std::lock_guard lock(mutex_);
  std::memcpy(&picture_, &picture, sizeof picture_);
  picture_n_ = n;
  picture_fresh_ = true;
}

void Outbox::Mode(uint8_t mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
  mode_changed_ = true;
  // A picture of the mode before must not be shown after the switch.
  picture_fresh_ = false;
}

void Outbox::Text(std::string_view utf8) {
  std::lock_guard lock(mutex_);
  text_ += utf8;
}

void Outbox::ClearText() {
  std::lock_guard lock(mutex_);
  // Text not yet taken is dropped: "A", a clear, then "B" reaches the page as cleared with "B".
  text_.clear();
  cleared_ = true;
}

void Outbox::Message(std::string_view line) {
  std::lock_guard lock(mutex_);
  messages_.emplace_back(line);
}

void Outbox::Trace(std::string_view line) {
  std::lock_guard lock(mutex_);
  trace_.emplace_back(line);
}

void Outbox::Ended(int code) {
  std::lock_guard lock(mutex_);
  ended_ = true;
  exit_code_ = code;
}

void Outbox::Take(Batch& batch, pc::Picture& picture) {
  std::lock_guard lock(mutex_);
  batch.has_picture = picture_fresh_;
  if (picture_fresh_) {
    std::memcpy(&picture, &picture_, sizeof picture);
    batch.picture_n = picture_n_;
    picture_fresh_ = false;
  }
  batch.mode_changed = mode_changed_;
  batch.mode = mode_;
  mode_changed_ = false;
  batch.cleared = cleared_;
  cleared_ = false;
  // The swap leaves the batch's old text in text_, so it is emptied before the show adds more.
  batch.text.swap(text_);
  text_.clear();
  batch.messages.swap(messages_);
  messages_.clear();
  batch.trace.swap(trace_);
  trace_.clear();
  // The end is not reset, so later batches report it again.
  batch.ended = ended_;
  batch.exit_code = exit_code_;
}

Outbox& TheOutbox() {
  static Outbox outbox;
  return outbox;
}

RetraceCounts& TheRetraceCounts() {
  static RetraceCounts counts;
  return counts;
}

}  // namespace webhost
