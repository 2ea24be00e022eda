/*
 * Holds small framework components: an about text, INI file settings, a timer pool and the
 * application object. The pool runs one window timer at its minimum interval. Each message
 * advances a tick counter, and an enabled entry fires when the counter is a multiple of its
 * interval, calling its own handler or else the pool's. Adding an entry and clearing both go
 * through UpdateTimer, which creates the hidden window on first use and restarts or stops the
 * timer. EnsureFxApplication creates the one application object, which holds an INI control, a
 * timer pool, a single-instance mutex and a cached pattern bitmap.
 */
#include "effects/fxclass.h"

#include <algorithm>
#include <limits>

#include "effects/FxLimits.h"
#include "effects/fxsysin.h"
#include "platform/Messages.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "ui/FileUtils.h"
#include "ui/Forms.h"

// --- TFxComponent ------------------------------------------------------------------

void TFxComponent::SetAbout(const std::string& Value) {
    m_about = Value.substr(0, kFxAboutLength);
}

// --- TFxIniCtrl --------------------------------------------------------------------

TFxIniCtrl::TFxIniCtrl(TComponent* Owner) : TFxComponent(Owner), m_maxEntries(kFxDefaultIniEntries) {}

void TFxIniCtrl::SetAlphaCounter(bool Value) {
    m_alphaCounter = Value;
    // Turning letters on lowers the limit; turning them off leaves it as it is.
    if (Value) m_maxEntries = std::min(m_maxEntries, kFxMaxAlphaEntries);
}

void TFxIniCtrl::SetIniFile(const std::string& Value) {
    // A name without an extension gets .INI.
    m_iniFile = IsBlank(ExtractFileExt(Value)) ? ChangeFileExt(Value, ".INI") : Value;
}

void TFxIniCtrl::SetMaxEntries(int Value) {
    // One letter an entry: no more than the alphabet while counting with letters.
    if (Value < 0 || Value > kFxMaxIniEntries || (m_alphaCounter && Value > kFxMaxAlphaEntries)) return;
    m_maxEntries = Value;
}

void TFxIniCtrl::SetNetUser(bool Value) {
    m_netUser = Value;
    // The login name is fetched when this is switched on; switching it off keeps the stored name.
    if (Value) m_user = GetLoginUserName();
}

void TFxIniCtrl::SetTarget(TFxIniTarget Value) {
    m_target = Value;
    // itAuto resolves to the registry, while the requested value is kept separately.
    m_effectiveTarget = Value == itAuto ? itRegistry : Value;
}

// --- TFxTimerPool ------------------------------------------------------------------

TFxTimerPool::TFxTimerPool(TComponent* Owner, int MinInterval)
    : TFxComponent(Owner), m_minInterval(std::clamp(MinInterval, kFxMinTimerInterval, kFxMaxTimerInterval)) {}

TFxTimerPool::~TFxTimerPool() {
    // Clear stops the timer before the window is destroyed.
    Clear();
    if (m_window) win::DestroyWindow(m_window);
}

void TFxTimerPool::SetMinInterval(int Value) {
    // Changes only while loading or designing; at run time the call does nothing.
    if (!IsLoading() && !IsDesigning()) return;
    m_minInterval = std::clamp(Value, kFxMinTimerInterval, kFxMaxTimerInterval);
}

TFxTimerEntry* TFxTimerPool::AddTimer(win::WORD Ident, int Interval, int RepeatCount, TNotifyEvent OnTimer) {
    auto entry = std::make_unique<TFxTimerEntry>();
    entry->Ident = Ident;
    // Intervals count in pool ticks and are at least 1. A repeat count of 0 makes the entry fire
    // without end, as FireEntry tests.
    entry->Interval = std::max(1, Interval);
    entry->RepeatCount = std::max(0, RepeatCount);
    entry->Pool = this;
    entry->OnTimer = std::move(OnTimer);
    m_entries.push_back(std::move(entry));
    // When any entry is enabled, the timer and its tick counter restart.
    UpdateTimer(true);
    // The pool owns the entry; the pointer holds until Clear.
    return m_entries.back().get();
}

void TFxTimerPool::Clear() {
    // The timer stops before the entries are freed, so no tick reaches a freed entry.
    UpdateTimer(false);
    while (!m_entries.empty()) m_entries.pop_back();
}

void TFxTimerPool::UpdateTimer(bool Enable) {
    if (IsDesigning()) return;
    // The window carries this pool, which PoolWndProc reads back.
    if (!m_window) m_window = win::CreateObjectWindow("TFxTimerPoolWindow", &TFxTimerPool::PoolWndProc, this);
    m_active = false;
    // Killed first, so every call either stops the timer or restarts it from scratch.
    win::KillTimer(m_window, 1);
    const bool anyEnabled = std::any_of(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->Enabled; });
    if (!Enable || !anyEnabled) return;
    // A failure to get a timer throws.
    if (win::SetTimer(m_window, 1, static_cast<win::UINT>(m_minInterval), nullptr) == 0)
        throw EOutOfResources("Not enough timers available");
    m_tickCounter = 1;
    m_active = true;
}

win::LRESULT TFxTimerPool::PoolWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    auto* pool = static_cast<TFxTimerPool*>(win::WindowObject(window));
    if (!pool || msg != win::WM_TIMER) return win::DefWindowProc(window, msg, wParam, lParam);
    // A tick that arrives while a handler still runs, for example from a message loop inside it,
    // is dropped.
    if (pool->m_inTick) return 0;
    // The flag is lowered on every path: a handler that raised once must not stop the
    // pool's ticks for good.
    pool->m_inTick = true;
    try {
        pool->Tick();
    } catch (...) {
        pool->m_inTick = false;
        // The exception goes to the application's handler and does not leave the window procedure.
        if (Application) Application->HandleException(pool);
        return 0;
    }
    pool->m_inTick = false;
    return 0;
}

void TFxTimerPool::Tick() {
    // By index: a handler may add entries, or clear the pool.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        TFxTimerEntry* entry = m_entries[i].get();
        // Example: a 50 ms pool with an entry interval of 4 fires the entry every fourth tick,
        // about every 200 ms.
        if (entry->Enabled && m_tickCounter % entry->Interval == 0) FireEntry(entry);
    }
    // At the largest int the counter wraps to 0, and every enabled entry fires on that tick
    // because 0 is a multiple of any interval.
    m_tickCounter = m_tickCounter == std::numeric_limits<int>::max() ? 0 : m_tickCounter + 1;
}

void TFxTimerPool::FireEntry(TFxTimerEntry* Entry) {
    Entry->Counter = Entry->Counter == std::numeric_limits<int>::max() ? 0 : Entry->Counter + 1;
    // Disabled before the handler runs: the handler may free the entry.
    if (Entry->RepeatCount != 0 && Entry->Counter >= Entry->RepeatCount) Entry->Enabled = false;
    // Taken before any handler runs, because the entry may be gone after it.
    const int counter = Entry->Counter;
    const win::WORD ident = Entry->Ident;
    if (Entry->OnTimer) {
        // The copy keeps the handler alive while it runs, even if it frees its entry.
        TNotifyEvent handler = Entry->OnTimer;
        handler(this);
    } else if (OnTimer) {
        OnTimer(this, ident, counter);
    }
}

// --- TFxApplication ----------------------------------------------------------------

namespace {
constexpr unsigned kDefaultOptions = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5);
}

TFxApplication* FxApplication = nullptr;

void EnsureFxApplication() {
    if (!FxApplication) FxApplication = new TFxApplication();  // lives as long as the process
}

TFxApplication::TFxApplication()
    : TComponent(nullptr), m_options(kDefaultOptions), m_iniCtrl(std::make_unique<TFxIniCtrl>(nullptr)) {
    // Outside design, the mutex shows whether another copy already created it; a mutex that could
    // not be made counts as not running.
    if (!IsDesigning()) {
        // Named after the program file, so every copy of the program finds the same one.
        const std::string program = ExtractFileName(win::ToWindowsPath(win::ProgramFile()));
        m_mutex = win::CreateMutex(program);
        m_alreadyRunning = m_mutex != 0 && win::GetLastError() == win::ERROR_ALREADY_EXISTS;
        m_timerPool = std::make_unique<TFxTimerPool>(nullptr, kFxAppTimerInterval);
    }
    SetLogFile("");
    if (!IsDesigning() && Screen) {
        TIcon hand;
        const TPoint hotSpot = DrawHandCursor(&hand, false);
        // The hand cursor is registered only when a Screen exists.
        Screen->SetCursors(crFxHand, &hand, hotSpot);
    }
}

TFxApplication::~TFxApplication() {
    if (m_mutex) win::CloseHandle(m_mutex);
}

void TFxApplication::SetLogFile(const std::string& Name) {
    std::string name = Name;
    // A blank name becomes the program file with .LOG, and a name without an extension gets .LOG
    // added.
    if (IsBlank(name)) name = ChangeFileExt(win::ToWindowsPath(win::ProgramFile()), ".LOG");
    else if (IsBlank(ExtractFileExt(name))) name += ".LOG";
    // Unless the prefix is fixed, only the file name is kept and the folder comes from
    // GetPrefixPath.
    m_logFile = m_logPrefix == ppFixed ? name : GetPrefixPath(m_logPrefix, true) + ExtractFileName(name);
}

TBitmap* TFxApplication::PatternBitmap(TColor Color) {
    // The bitmap is reused as long as the colour stays the same.
    if (m_pattern && Color == m_patternColor) return m_pattern.get();
    if (!m_pattern) {
        m_pattern = std::make_unique<TBitmap>();
        m_pattern->SetSize(kFxPatternSize, kFxPatternSize);  // white
    }
    TCanvas* canvas = m_pattern->Canvas();
    for (int y = 0; y < kFxPatternSize; ++y)
        for (int x = 0; x < kFxPatternSize; ++x)
            if ((x + y) % 2 == 1) canvas->SetPixels(x, y, Color);
    m_patternColor = Color;
    return m_pattern.get();
}
