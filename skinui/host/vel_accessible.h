#pragma once
// What screen readers see of a view (Microsoft Active Accessibility): the view's client object,
// whose children are the elements that carry meaning, in document order (the focus order's rule
// places the view's real windows among them). Children are simple: each has a child id, the
// 1-based place in that list, which stays the same while the layout is loaded. Hidden elements
// stay in the list as invisible, as hidden controls of a system dialog do.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "skinui/window/vel_window.h"

class CVelDialogView;

// One child of the view's accessible object.
struct AccessibleItem {
    ElementHandle element = 0; // the element (0 for a real window)
    int link = -1;             // a link inside a rich text element
    int tab = -1;              // a tab of a tab control's strip
    HWND window = nullptr;     // a real window of the view
};

class CVelAccessible : public IAccessible {
public:
    explicit CVelAccessible(CVelDialogView* view);
    // The view is going: every later call fails as for a disconnected object.
    void Disconnect() { m_view = nullptr; }

    // The items of a view in document order.
    static std::vector<AccessibleItem> CollectItems(CVelDialogView& view);
    // The item's child id for an element (its own item, not a link or tab inside it); 0 for none.
    static long ChildIdOf(CVelDialogView& view, ElementHandle element);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: no type information; readers use the IAccessible methods themselves.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
    virtual ~CVelAccessible() = default;
    // The item a child id names (id 0: the view itself, with ok set and no item); false for an
    // unknown id or a disconnected object.
    bool Resolve(const VARIANT& child, AccessibleItem& item, bool& self) const;

    LONG m_references = 1;
    CVelDialogView* m_view;
};

// The accessible facts of one item, as the view answers them.
struct AccessibleFacts {
    std::wstring name;
    std::wstring value;
    std::wstring action; // the default action's name, empty for none
    long role = 0;
    long state = 0;
    RECT rect = {}; // in view coordinates
};
AccessibleFacts DescribeAccessibleItem(CVelDialogView& view, const std::vector<AccessibleItem>& items,
                                       size_t index);

// LresultFromObject from oleacc.dll, looked up at run time (0 when it is missing).
LRESULT AccessibleResult(WPARAM wParam, IAccessible* object);
