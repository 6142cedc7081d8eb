#include "web/browser_window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "display/digit_strip_file.h"

namespace {

// Puts rgba (width x height pixels, 4 bytes each: red, green, blue, alpha) at
// (x, y) of the page's canvas. The context is looked up once; the canvas is
// opaque, so the browser never blends it with the page.
EM_JS(void, putBoxOnPage, (const std::uint8_t* rgba, int width, int height, int x, int y), {
    if (!Module.skorvaContext) Module.skorvaContext = Module.canvas.getContext('2d', {alpha : false});
    if (Module.firstFrameAt === undefined) Module.firstFrameAt = performance.now();
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.skorvaContext.putImageData(new ImageData(pixels, width, height), x, y);
});

struct NamedKey {
    const char* code;
    int key;
};

// KeyboardEvent.code names the key's place on the keyboard whatever the
// layout and the modifiers; these are the keys the game and its replay use,
// with SDL 1.2's codes.
constexpr NamedKey namedKeys[] = {
    {"ArrowUp", key::up},         {"ArrowDown", key::down},       {"ArrowRight", key::right},
    {"ArrowLeft", key::left},     {"ShiftLeft", key::leftShift},  {"Enter", key::returnKey},
    {"Space", key::space},        {"Escape", key::escape},        {"Backspace", key::backspace},
    {"Period", key::period},      {"Comma", key::comma},          {"BracketLeft", key::leftBracket},
    {"BracketRight", key::rightBracket}, {"Home", key::home},     {"End", key::end},
    {"ShiftRight", 303},          {"Tab", 9},                     {"NumpadEnter", key::returnKey},
};

BrowserWindow* receiver = nullptr;

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int code = gameKeyCode(event->code);
    if (code < 0) return EM_FALSE;  // the browser keeps its own keys (F5, Ctrl-L, ...)
    // A held key is one press: the browser's auto-repeat is not a key event.
    if (!event->repeat && receiver) receiver->keyEvent(code, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;  // no scrolling on Space or the arrows
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    // The key-up of a key held while the focus went elsewhere never comes.
    if (receiver) receiver->releaseAllKeys();
    return EM_FALSE;
}

}  // namespace

int gameKeyCode(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
        return code[3] - 'A' + 'a';
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0')
        return code[5];
    for (const NamedKey& named : namedKeys)
        if (std::strcmp(code, named.code) == 0) return named.key;
    return -1;
}

BrowserWindow::BrowserWindow(const std::string& digitStripPath)
    : memory_(static_cast<std::size_t>(windowWidth) * windowHeight, 0u),
      rgba_(static_cast<std::size_t>(windowWidth) * windowHeight * 4, 0) {
    canvas.pixels = reinterpret_cast<std::uint8_t*>(memory_.data());
    canvas.pitch = windowWidth * 4;
    readDigitStripBmp(digitStripPath, canvas.format, canvas.digits);
    receiver = this;
    emscripten_set_keydown_callback("#canvas", nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback("#canvas", nullptr, EM_TRUE, onKey);
    emscripten_set_blur_callback("#canvas", nullptr, EM_TRUE, onBlur);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onBlur);
}

void BrowserWindow::keyEvent(int code, bool down) {
    queue_.push_back({static_cast<std::int16_t>(code), down});
}

void BrowserWindow::releaseAllKeys() { queue_.push_back({-1, false}); }

WindowEvents BrowserWindow::takeEvents(const Keys& keysLeft) {
    WindowEvents events;
    state_ = keysLeft;
    for (const KeyEvent& e : queue_) {
        if (e.code < 0) {
            state_.fill(0);
            continue;
        }
        state_[e.code] = e.down ? 1 : 0;
        if (!e.down) continue;
        events.wentDown[e.code] = 1;
        if (e.code == key::escape && !events.quit) {
            events.quit = true;
            events.quitCause = QuitCause::Escape;
        }
        if (e.code == key::backspace) events.newRide = true;
    }
    queue_.clear();
    events.keys = state_;
    return events;
}

void BrowserWindow::present() {
    for (const PixelBox& box : canvas.drawn.band) {
        if (box.empty()) continue;
        const int width = box.right - box.left, height = box.bottom - box.top;
        // The canvas holds 0x00RRGGBB values, the desktop window's format, so
        // the colours and their arithmetic are the desktop's; the page wants
        // bytes red, green, blue, alpha.
        std::uint8_t* out = rgba_.data();
        for (int y = box.top; y < box.bottom; ++y) {
            const std::uint32_t* row = memory_.data() + static_cast<std::size_t>(y) * windowWidth;
            for (int x = box.left; x < box.right; ++x, out += 4) {
                const std::uint32_t p = row[x];
                out[0] = static_cast<std::uint8_t>(p >> canvas.format.redShift);
                out[1] = static_cast<std::uint8_t>(p >> canvas.format.greenShift);
                out[2] = static_cast<std::uint8_t>(p >> canvas.format.blueShift);
                out[3] = 255;
            }
        }
        putBoxOnPage(rgba_.data(), width, height, box.left, box.top);
    }
    canvas.drawn = DrawnBands{};
}

void BrowserWindow::clear() {
    std::fill(memory_.begin(), memory_.end(), 0u);
    markWholeWindowDrawn(canvas);
}
