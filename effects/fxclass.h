// The effect library's base objects and its non-visual components: TFxObject, the base
// of the effect objects (fxobjs.h); TFxComponent, the base of its components; the
// settings target TFxIniCtrl; the shared timer TFxTimerPool; and the application object
// TFxApplication, of which the library keeps one global instance, FxApplication.
// Everything runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/fxutils.h"
#include "platform/FileSystem.h"
#include "platform/WinTypes.h"
#include "ui/Classes.h"
#include "ui/Graphics.h"

// The change notice of the effect objects and components: one owner callback and an
// update lock. Every setter stores its value and calls Change, which calls OnChange
// (Sender is this object) unless an update is in progress. The lock is a flag, not a
// counter: a second BeginUpdate does not stack.
template <class Base>
class TFxNotifying : public Base {
public:
    using Base::Base;

    // Set by the owner; cleared by it before it goes.
    TNotifyEvent OnChange;

    void BeginUpdate() { m_updating = true; }
    // Clears the lock; with Notify, tells the owner once.
    void EndUpdate(bool Notify) {
        m_updating = false;
        if (Notify) Change();
    }
    bool Updating() const { return m_updating; }

    // Descendants recompute what they derive from their properties, then call this.
    virtual void Change() {
        if (!m_updating && OnChange) OnChange(this);
    }
    // Shaped as a notify event, so that owned fonts, brushes, bitmaps and effect objects
    // can report their changes here directly.
    virtual void NotifyChange(TObject*) { Change(); }

private:
    bool m_updating = false;
};

// The base of the effect objects (fxobjs.h).
class TFxObject : public TFxNotifying<TPersistent> {};

// The base of the library's components, with an "About" text.
class TFxComponent : public TFxNotifying<TComponent> {
public:
    explicit TFxComponent(TComponent* Owner) : TFxNotifying<TComponent>(Owner) {}

    const std::string& About() const { return m_about; }
    void SetAbout(const std::string& Value);

private:
    std::string m_about;
};

// An object that an effect object or control owns and that reports its changes to the
// owner's handler: made with the handler in place, freed with it cleared, so that
// nothing calls back into an owner on its way out.
template <class T>
class TFxOwned {
public:
    explicit TFxOwned(TNotifyEvent Handler) : m_object(std::make_unique<T>()) { m_object->OnChange = std::move(Handler); }
    ~TFxOwned() { m_object->OnChange = nullptr; }
    TFxOwned(const TFxOwned&) = delete;
    TFxOwned& operator=(const TFxOwned&) = delete;

    T* get() const { return m_object.get(); }
    T* operator->() const { return m_object.get(); }

private:
    std::unique_ptr<T> m_object;
};

enum TFxRegRootKey { rpClassesRoot, rpCurrentUser, rpLocalMachine, rpUsers, rpCurrentConfig, rpDynData };
enum TFxIniTarget { itIniFile, itRegistry, itAuto };

// Where the library's components would keep their settings: an INI file or a registry
// key. It holds the choice only; nothing in this system reads or writes settings
// through it.
class TFxIniCtrl : public TFxComponent {
public:
    explicit TFxIniCtrl(TComponent* Owner);

    bool AlphaCounter() const { return m_alphaCounter; }
    void SetAlphaCounter(bool Value);
    bool Common() const { return m_common; }
    void SetCommon(bool Value) { m_common = Value; }
    const std::string& IniFile() const { return m_iniFile; }
    void SetIniFile(const std::string& Value);
    TFxPathPrefix IniPrefix() const { return m_iniPrefix; }
    void SetIniPrefix(TFxPathPrefix Value) { m_iniPrefix = Value; }
    int MaxEntries() const { return m_maxEntries; }
    void SetMaxEntries(int Value);
    bool NetUser() const { return m_netUser; }
    void SetNetUser(bool Value);
    const std::string& User() const { return m_user; }
    void SetUser(const std::string& Value) { m_user = Value; }
    const std::string& RegPath() const { return m_regPath; }
    void SetRegPath(const std::string& Value) { m_regPath = Value; }
    TFxRegRootKey RegRoot() const { return m_regRoot; }
    void SetRegRoot(TFxRegRootKey Value) { m_regRoot = Value; }
    TFxIniTarget Target() const { return m_target; }
    void SetTarget(TFxIniTarget Value);
    // Target, with itAuto taken as itRegistry.
    TFxIniTarget EffectiveTarget() const { return m_effectiveTarget; }

private:
    bool m_alphaCounter = false;
    bool m_common = true;
    std::string m_iniFile;
    TFxPathPrefix m_iniPrefix = ppWindows;
    int m_maxEntries;
    bool m_netUser = false;
    std::string m_user;
    std::string m_regPath;
    TFxRegRootKey m_regRoot = rpCurrentUser;
    TFxIniTarget m_target = itAuto;
    TFxIniTarget m_effectiveTarget = itRegistry;
};

class TFxTimerPool;

// One timer of a pool: fires every Interval ticks of the pool, RepeatCount times (0 =
// without end), through its own handler or else the pool's OnTimer.
struct TFxTimerEntry {
    int RepeatCount = 0;
    bool Enabled = true;
    win::WORD Ident = 0;
    int Counter = 0;
    int Interval = 1;
    TFxTimerPool* Pool = nullptr;
    TNotifyEvent OnTimer;
};

using TFxTimerPoolEvent = std::function<void(TObject* Sender, win::WORD Ident, int Counter)>;

// Timers that share one platform timer: a hidden window ticks every MinInterval
// milliseconds while any entry is enabled, and each entry fires on the ticks its
// interval divides. The pool owns its entries and its window.
class TFxTimerPool : public TFxComponent {
public:
    explicit TFxTimerPool(TComponent* Owner, int MinInterval = 1000);
    ~TFxTimerPool() override;

    int MinInterval() const { return m_minInterval; }
    // Only while the pool is being loaded or designed; kept within 50..10000.
    void SetMinInterval(int Value);

    // A new entry of Interval ticks (at least 1); the pool's timer runs from then on.
    TFxTimerEntry* AddTimer(win::WORD Ident, int Interval, int RepeatCount = 0, TNotifyEvent OnTimer = nullptr);
    int Count() const { return static_cast<int>(m_entries.size()); }
    TFxTimerEntry* Entries(int Index) const { return m_entries.at(static_cast<std::size_t>(Index)).get(); }
    // Stops the timer and frees the entries.
    void Clear();
    // Kills the timer, then starts it again when Enable is set and an entry is enabled;
    // EOutOfResources when the platform has no timer to give.
    void UpdateTimer(bool Enable);

    bool Active() const { return m_active; }
    // The hidden window, once the timer was first updated.
    win::HWND Handle() const { return m_window; }
    int TickCounter() const { return m_tickCounter; }

    TFxTimerPoolEvent OnTimer;

protected:
    virtual void Tick();
    void FireEntry(TFxTimerEntry* Entry);

private:
    static win::LRESULT PoolWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    int m_minInterval;
    std::vector<std::unique_ptr<TFxTimerEntry>> m_entries;
    win::HWND m_window = 0;
    int m_tickCounter = 0;
    bool m_active = false;
    bool m_inTick = false;
};

// The library's application object: the options of its drawing, the settings target,
// the checker pattern of traced shadows, the timer pool, the log file's name, the named
// mutex that tells whether another copy of the program runs, and the library's cursor
// (crFxHand), which it puts into the screen's table when it is made.
class TFxApplication : public TComponent {
public:
    TFxApplication();
    ~TFxApplication() override;

    // Eight option flags; 1, 2, 4 and 5 are set to begin with.
    unsigned Options() const { return m_options; }
    void SetOptions(unsigned Value) { m_options = Value & 0xFF; }
    TFxIniCtrl* IniCtrl() const { return m_iniCtrl.get(); }
    TFxTimerPool* TimerPool() const { return m_timerPool.get(); }
    TFxPathPrefix LogPrefix() const { return m_logPrefix; }
    void SetLogPrefix(TFxPathPrefix Value) { m_logPrefix = Value; }
    const std::string& LogFile() const { return m_logFile; }
    // A blank Name is the program file with ".LOG"; a name without extension gets
    // ".LOG". Unless the prefix is ppFixed, the name's file part goes to the prefix's
    // folder.
    void SetLogFile(const std::string& Name);
    // The 8 x 8 checker bitmap with every pixel whose x + y is odd in Color (white
    // elsewhere at first); drawn again only when Color changes.
    TBitmap* PatternBitmap(TColor Color);
    // Another copy of the program held the mutex when this object was made.
    bool AlreadyRunning() const { return m_alreadyRunning; }
    win::HANDLE MutexHandle() const { return m_mutex; }

private:
    unsigned m_options;
    std::unique_ptr<TFxIniCtrl> m_iniCtrl;
    std::unique_ptr<TBitmap> m_pattern;
    TColor m_patternColor = -1;
    std::unique_ptr<TFxTimerPool> m_timerPool;
    TFxPathPrefix m_logPrefix = ppProgram;
    std::string m_logFile;
    win::HANDLE m_mutex = 0;
    bool m_alreadyRunning = false;
};

// The library's own cursor in the screen's table: a pointing hand, registered by the
// application object.
constexpr int crFxHand = -255;

// The library's application object: made by EnsureFxApplication (every effect control
// and component does it), it lives to the end of the program.
extern TFxApplication* FxApplication;
void EnsureFxApplication();
