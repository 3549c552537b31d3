// Reads a window through UI Automation, as a Windows screen reader does, and prints what it
// read, one line each, for a test to compare:
//
//     uia_client tree TITLE TIMEOUT_MS    the window titled TITLE and its elements, indented
//     uia_client listen TITLE TIMEOUT_MS  "listening" once subscribed, then each notification
//                                         and each name change the window's elements raise, until
//                                         TIMEOUT_MS have passed
//
// An element's line: its control type, its name in quotes, then "key=" its access key and
// "focused" where it has them. A part of UI Automation that the system does not provide is
// printed as "unavailable: <what> (<HRESULT>)", and the rest goes on. Exit status 0, or 1 when the
// window or UI Automation itself cannot be reached.
#include <initguid.h>
#include <ole2.h>
#include <uiautomation.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex OutputLock;

std::string Utf8(const wchar_t *Text)
{
    if (!Text || !*Text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text, -1, out.data(), size, nullptr, nullptr);
    out.resize(size - 1);
    return out;
}

void Print(const std::string &Line)
{
    const std::lock_guard lock(OutputLock);
    std::fputs((Line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Unavailable(const char *What, HRESULT Result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(Result));
    Print(std::string("unavailable: ") + What + " (" + code + ")");
}

// An owned BSTR.
struct Text
{
    BSTR Value = nullptr;
    ~Text() { SysFreeString(Value); }
    std::string Utf8() const { return ::Utf8(Value); }
};

const char *ControlTypeName(CONTROLTYPEID Type)
{
    switch (Type) {
    case UIA_WindowControlTypeId:
        return "window";
    case UIA_ButtonControlTypeId:
        return "button";
    case UIA_TextControlTypeId:
        return "text";
    case UIA_PaneControlTypeId:
        return "pane";
    case UIA_TitleBarControlTypeId:
        return "title bar";
    case UIA_MenuBarControlTypeId:
        return "menu bar";
    case UIA_GroupControlTypeId:
        return "group";
    case UIA_CustomControlTypeId:
        return "custom";
    default:
        return "other";
    }
}

// Says once for each property that the system cannot read it.
bool Read(HRESULT Result, const char *Property)
{
    static std::set<std::string> said;
    if (FAILED(Result) && said.insert(Property).second)
        Unavailable(Property, Result);
    return SUCCEEDED(Result);
}

IUIAutomation *Automation = nullptr;

// A property that the element's own call cannot read, from a cache that UI Automation fills
// for it.
VARIANT Cached(IUIAutomationElement *Element, PROPERTYID Id, const char *Name)
{
    VARIANT value;
    VariantInit(&value);
    IUIAutomationCacheRequest *request = nullptr;
    IUIAutomationElement *updated = nullptr;
    if (Read(Automation->CreateCacheRequest(&request), "a cache request")
        && Read(request->AddProperty(Id), "a cache request")
        && Read(Element->BuildUpdatedCache(request, &updated), "a cache")) {
        Read(updated->GetCachedPropertyValue(Id, &value), Name);
    }
    if (updated)
        updated->Release();
    if (request)
        request->Release();
    return value;
}

std::string Describe(IUIAutomationElement *Element)
{
    CONTROLTYPEID type = 0;
    Text name, key;
    BOOL focused = FALSE;
    Read(Element->get_CurrentControlType(&type), "the control type");
    Read(Element->get_CurrentName(&name.Value), "the name");
    if (FAILED(Element->get_CurrentAccessKey(&key.Value))) {
        const VARIANT value = Cached(Element, UIA_AccessKeyPropertyId, "the access key");
        if (value.vt == VT_BSTR)
            key.Value = value.bstrVal;
    }
    if (FAILED(Element->get_CurrentHasKeyboardFocus(&focused))) {
        const VARIANT value = Cached(Element, UIA_HasKeyboardFocusPropertyId, "the keyboard focus");
        focused = value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
    }
    std::string line = std::string(ControlTypeName(type)) + " \"" + name.Utf8() + "\"";
    if (!key.Utf8().empty())
        line += " key=" + key.Utf8();
    if (focused)
        line += " focused";
    return line;
}

void PrintTree(IUIAutomationElement *Element, IUIAutomationCondition *View, int Depth)
{
    Print(std::string(2 * Depth, ' ') + Describe(Element));
    IUIAutomationElementArray *children = nullptr;
    if (FAILED(Element->FindAll(TreeScope_Children, View, &children)) || !children)
        return;
    int count = 0;
    children->get_Length(&count);
    for (int i = 0; i < count; ++i) {
        IUIAutomationElement *child = nullptr;
        if (SUCCEEDED(children->GetElement(i, &child)) && child) {
            PrintTree(child, View, Depth + 1);
            child->Release();
        }
    }
    children->Release();
}

// Receives notifications and name changes on UI Automation's own threads.
class Listener final : public IUIAutomationNotificationEventHandler,
                       public IUIAutomationPropertyChangedEventHandler
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Id, void **Object) override
    {
        if (Id == __uuidof(IUnknown) || Id == __uuidof(IUIAutomationNotificationEventHandler))
            *Object = static_cast<IUIAutomationNotificationEventHandler *>(this);
        else if (Id == __uuidof(IUIAutomationPropertyChangedEventHandler))
            *Object = static_cast<IUIAutomationPropertyChangedEventHandler *>(this);
        else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    ULONG STDMETHODCALLTYPE Release() override { return --References; } // lives on main's stack

    HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement * /*Sender*/,
                                                      NotificationKind /*Kind*/,
                                                      NotificationProcessing Processing,
                                                      BSTR DisplayString,
                                                      BSTR /*ActivityId*/) override
    {
        const char *processing = Processing == NotificationProcessing_ImportantAll ? "important"
            : Processing == NotificationProcessing_All                             ? "all"
            : Processing == NotificationProcessing_MostRecent                      ? "most recent"
                                                                                   : "other";
        Print("notification \"" + Utf8(DisplayString) + "\" " + processing);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE HandlePropertyChangedEvent(IUIAutomationElement * /*Sender*/,
                                                         PROPERTYID /*Property*/,
                                                         VARIANT Value) override
    {
        Print("name \"" + std::string(Value.vt == VT_BSTR ? Utf8(Value.bstrVal) : "") + "\"");
        return S_OK;
    }

private:
    std::atomic<ULONG> References { 1 };
};

HWND WaitForWindow(const wchar_t *Title, DWORD TimeoutMs)
{
    const ULONGLONG end = GetTickCount64() + TimeoutMs;
    HWND window = nullptr;
    while (!(window = FindWindowW(nullptr, Title)) && GetTickCount64() < end)
        Sleep(50);
    return window;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4 || (std::wcscmp(argv[1], L"tree") != 0 && std::wcscmp(argv[1], L"listen") != 0)) {
        std::fputs("usage: uia_client tree|listen TITLE TIMEOUT_MS\n", stderr);
        return 2;
    }
    const bool listen = std::wcscmp(argv[1], L"listen") == 0;
    const DWORD timeoutMs = std::wcstoul(argv[3], nullptr, 10);
    // Event handlers are called on other threads: the multithreaded apartment.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT result = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUIAutomation, reinterpret_cast<void **>(&Automation));
    IUIAutomation *automation = Automation;
    if (FAILED(result)) {
        Unavailable("IUIAutomation", result);
        return 1;
    }
    const HWND handle = WaitForWindow(argv[2], timeoutMs);
    IUIAutomationElement *window = nullptr;
    if (!handle || FAILED(result = automation->ElementFromHandle(handle, &window)) || !window) {
        Print("no window \"" + Utf8(argv[2]) + "\"");
        return 1;
    }

    if (!listen) {
        // The control view, as Narrator reads it: the elements that are controls.
        IUIAutomationCondition *view = nullptr;
        if (FAILED(result = automation->get_ControlViewCondition(&view))) {
            Unavailable("the control view", result);
            return 1;
        }
        PrintTree(window, view, 0);
        view->Release();
    } else {
        Listener listener;
        IUIAutomation5 *automation5 = nullptr;
        result = automation->QueryInterface(IID_IUIAutomation5,
                                            reinterpret_cast<void **>(&automation5));
        if (FAILED(result))
            Unavailable("IUIAutomation5 (notifications)", result);
        else if (FAILED(result = automation5->AddNotificationEventHandler(window, TreeScope_Subtree,
                                                                          nullptr, &listener)))
            Unavailable("AddNotificationEventHandler (notifications)", result);
        PROPERTYID name = UIA_NamePropertyId;
        if (FAILED(result = automation->AddPropertyChangedEventHandlerNativeArray(
                       window, TreeScope_Subtree, nullptr, &listener, &name, 1)))
            Unavailable("AddPropertyChangedEventHandler (name changes)", result);
        Print("listening");
        Sleep(timeoutMs);
        automation->RemoveAllEventHandlers();
        if (automation5)
            automation5->Release();
    }
    window->Release();
    automation->Release();
    CoUninitialize();
    return 0;
}
