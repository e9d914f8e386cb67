/*
 * Plays a scripted editor session. The terminal that Open hands out holds only a reference to the
 * screen, takes keys from its queue and adds each drawing to its list, so a test can still look at
 * everything once the terminal is gone. The screen must outlive the terminal.
 */
#include "support/fake_editor_terminal.h"

#include "services/text/utf8.h"

namespace deadkeys::testing {

namespace {

class FakeEditorTerminal : public EditorTerminal {
 public:
  explicit FakeEditorTerminal(FakeEditorScreen& screen) : screen_(screen) {
    screen_.open = true;
    ++screen_.opened;
  }
  ~FakeEditorTerminal() override { screen_.open = false; }

  WindowSize Size() override { return screen_.window; }
  void Show(const std::vector<TextRow>& rows) override { screen_.shown.push_back(rows); }
  EditorKey ReadKey() override {
    if (screen_.keys.empty()) return EditorKey{EditorKey::kEndOfInput};
    EditorKey key = screen_.keys.front();
    screen_.keys.pop_front();
    // The new size takes effect when its key is read, not when Resize queues it, so keys typed
    // earlier still see the old window. With no size pending, the window stays as it is.
    if (key.kind == EditorKey::kResized && !screen_.pending_sizes.empty()) {
      screen_.window = screen_.pending_sizes.front();
      screen_.pending_sizes.erase(screen_.pending_sizes.begin());
    }
    return key;
  }
  std::string ReadFailure() const override { return screen_.keys.empty() ? "no more keys" : ""; }

 private:
  FakeEditorScreen& screen_;
};

}  // namespace

void FakeEditorScreen::Resize(WindowSize size) {
  pending_sizes.push_back(size);
  keys.push_back(EditorKey{EditorKey::kResized, 0});
}

void FakeEditorScreen::Type(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    keys.push_back(EditorKey{EditorKey::kCharacter, DecodeUtf8(text, i)});
  }
}

std::vector<std::string> FakeEditorScreen::LastText() const {
  std::vector<std::string> text;
  // Needs at least one Show before it: back() of an empty list is undefined.
  for (const TextRow& row : shown.back()) {
    std::string line = row.text;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text.push_back(line);
  }
  return text;
}

std::unique_ptr<EditorTerminal> FakeEditorScreen::Open() {
  return std::make_unique<FakeEditorTerminal>(*this);
}

}  // namespace deadkeys::testing
