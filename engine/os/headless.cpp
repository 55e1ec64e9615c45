// The headless platform: no window, no GL, no devices. Tests script its clock, its message queue
// and the input events of a keyboard, a mouse and gamepads, and pump its audio output; it answers
// the engine exactly as the SDL2 platform would.
#include "os/os.h"

#include <algorithm>
#include <utility>

#include "orvex/messages.h"

namespace os {

void HeadlessPlatform::Post(const Message& M) { Pending_.emplace_back(M); }

void HeadlessPlatform::Post(const InputEvent& E) { Pending_.emplace_back(E); }

int32_t HeadlessPlatform::TimeMs() {
    // The caller gets the time before the step: with Clock 100 and ClockStep 5, successive reads
    // give 100, 105, 110.
    int32_t now = Clock;
    // Adding as unsigned lets the clock wrap past 2147483647 to negative values, where signed
    // addition would be undefined.
    Clock = static_cast<int32_t>(static_cast<uint32_t>(Clock) + static_cast<uint32_t>(ClockStep));
    return now;
}

bool HeadlessPlatform::DispatchNext() {
    if (Pending_.empty()) return false;
    // The item leaves the queue before its handler runs, so a handler may post or dispatch further
    // without disturbing this one or seeing it twice.
    const std::variant<Message, InputEvent> next = std::move(Pending_.front());
    Pending_.pop_front();
    if (const Message* m = std::get_if<Message>(&next)) {
        if (Proc_) Proc_(*m);
    } else if (InputProc_) {
        InputProc_(std::get<InputEvent>(next));
    }
    // An item whose procedure is not set is dropped but still counts as handled.
    return true;
}

void HeadlessPlatform::WaitMessage() {
    ++Waits;
    // Returns without blocking even if the hook posts nothing; the hook already sees its own wait
    // counted.
    if (OnWait) OnWait(*this);
}

void HeadlessPlatform::DefaultWindowProc(const Message& M) {
    // Calls the procedure directly, so MSG_DESTROY arrives before this returns and ahead of
    // anything still queued.
    if (M.Msg == MSG_CLOSE && Proc_) Proc_({MSG_DESTROY, 0, 0});
}

void HeadlessPlatform::WindowDestroy() {}

int32_t HeadlessPlatform::ProbeMultisample(int32_t, bool& QueryAvailable) {
    QueryAvailable = false;
    return 0;
}

void HeadlessPlatform::PostKey(uint8_t Key, bool Down) {
    // Must be read before the state changes: down, down, up gives Repeat false, true, false.
    const bool repeat = Down && KeysDown_[Key];
    // A key let go that is not down sends nothing, as a real keyboard does.
    if (!Down && !KeysDown_[Key]) return;
    KeysDown_[Key] = Down;
    Post(KeyEvent{Key, Down, repeat});
}

void HeadlessPlatform::PostKeysHeld(const std::vector<uint8_t>& Held) {
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int key = 0; key < 256; ++key)
        if (KeysDown_[key] && std::find(Held.begin(), Held.end(), key) == Held.end())
            PostKey(static_cast<uint8_t>(key), false);
    // A key already down gets no repeat event, and a duplicate in Held is pressed once, since
    // PostKey marks it down at once.
    for (uint8_t key : Held)
        if (!KeysDown_[key]) PostKey(key, true);
}

void HeadlessPlatform::PostText(const std::string& Text) { Post(TextEvent{Text}); }

void HeadlessPlatform::PostTyped(const std::string& Text) {
    // A character ends where the next byte is no continuation byte (10xxxxxx).
    size_t start = 0;
    // Runs one past the last byte to flush the final character: bytes 61 C3 A9 give "a" at i = 1
    // and the two-byte rest at i = 3. Empty text posts nothing.
    for (size_t i = 1; i <= Text.size(); ++i)
        if (i == Text.size() || (static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80) {
            Post(TextEvent{Text.substr(start, i - start)});
            start = i;
        }
}

void HeadlessPlatform::PostComposition(const std::string& Text, int32_t Cursor) {
    Post(CompositionEvent{Text, Cursor});
}

void HeadlessPlatform::TextField(bool Open, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    FieldOpen = Open;
    FieldArea[0] = X, FieldArea[1] = Y, FieldArea[2] = Width, FieldArea[3] = Height;
}

void HeadlessPlatform::PostMove(int32_t X, int32_t Y) {
    // The motion needs the old position, so the cursor is updated afterwards: from 10,10 to 15,8
    // posts 5,-2.
    Post(MouseMoveEvent{X, Y, X - CursorX_, Y - CursorY_});
    CursorX_ = X, CursorY_ = Y;
}

void HeadlessPlatform::PostMotion(int32_t DX, int32_t DY) { PostMove(CursorX_ + DX, CursorY_ + DY); }

void HeadlessPlatform::PostButton(int32_t Button, bool Down) {
    // Only buttons 0 to 2 have tracked state; other numbers are posted as given, releases
    // included.
    if (Button >= 0 && Button < MouseButtons) {
        if (!Down && !ButtonsDown_[Button]) return;
        ButtonsDown_[Button] = Down;
    }
    Post(MouseButtonEvent{Button, Down, CursorX_, CursorY_});
}

void HeadlessPlatform::PostWheel(int32_t Notches) { Post(MouseWheelEvent{Notches, CursorX_, CursorY_}); }

void HeadlessPlatform::DispatchAll() {
    // Also delivers what handlers post meanwhile, so it ends only once they stop posting.
    while (DispatchNext()) {}
}

int32_t HeadlessPlatform::VirtualPadAttach() {
    for (int32_t pad = 0; pad < PadSlots; ++pad) {
        if (VirtualPads_[pad]) continue;
        VirtualPads_[pad] = true;
        Post(PadDeviceEvent{pad, true, "Virtual pad"});
        return pad;
    }
    return -1;
}

bool HeadlessPlatform::VirtualPadButton(int32_t Handle, int32_t Button, bool Down) {
    // The range tests come first because Handle indexes the array.
    if (Handle < 0 || Handle >= PadSlots || !VirtualPads_[Handle] || Button < 0 || Button >= PadButtons)
        return false;
    Post(PadButtonEvent{Handle, Button, Down});
    return true;
}

bool HeadlessPlatform::VirtualPadAxis(int32_t Handle, int32_t Axis, int16_t Value) {
    if (Handle < 0 || Handle >= PadSlots || !VirtualPads_[Handle] || Axis < 0 || Axis >= PadAxes)
        return false;
    Post(PadAxisEvent{Handle, Axis, Value});
    return true;
}

bool HeadlessPlatform::VirtualPadDetach(int32_t Handle) {
    if (Handle < 0 || Handle >= PadSlots || !VirtualPads_[Handle]) return false;
    // The slot is free at once, yet queue order still delivers this removal before a later
    // attachment to the same slot.
    VirtualPads_[Handle] = false;
    Post(PadDeviceEvent{Handle, false, ""});
    return true;
}

std::unique_ptr<AudioOutput> HeadlessPlatform::AudioOpen(int32_t Rate, AudioCallback Callback,
                                                         void* Context) {
    if (!AudioAvailable || Audio || Rate <= 0 || !Callback) return nullptr;
    // The output registers itself through &Audio and clears it when destroyed, so the platform
    // must outlive it. Until then, further opens return null.
    return std::make_unique<HeadlessAudio>(Rate, Callback, Context, &Audio);
}

HeadlessAudio::HeadlessAudio(int32_t Rate, AudioCallback Callback, void* Context, HeadlessAudio** Owner)
    : Rate_(Rate), Callback_(Callback), Context_(Context), Owner_(Owner) {
    if (Owner_) *Owner_ = this;
}

HeadlessAudio::~HeadlessAudio() {
    if (Owner_ && *Owner_ == this) *Owner_ = nullptr;
}

std::vector<int16_t> HeadlessAudio::Pump(int32_t Frames) {
    // Clamping before the cast keeps a negative count from becoming a huge size. The zeros matter
    // because the callback adds to what the buffer holds.
    std::vector<int16_t> out(static_cast<size_t>(std::max(Frames, 0)) * 2, 0);
    if (Frames <= 0) return out;
    // The mutex is not recursive: neither a caller holding Lock nor the callback itself may take
    // it again on this thread.
    std::lock_guard<std::mutex> hold(Mutex_);
    Callback_(Context_, out.data(), Frames);
    return out;
}

} // namespace os
