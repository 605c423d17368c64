/*
 * Stands in for the two DirectInput interfaces so that code written against them runs without real
 * hardware. The input object hands out the one mouse it holds. The mouse's set-up calls go through
 * one helper that logs them and picks the result, while state reads are counted separately and
 * answered from public fields. A successful Acquire is the only link between the two halves, and
 * it matters only when a test asks for it.
 */
#pragma once
// A DirectInput object whose mouse device records its set-up calls and fails the one named,
// and answers GetDeviceState with a state the test sets (or, when asked to, refuses it until
// an Acquire went through, as DirectInput does).
#include <cstring>
#include <string>
#include <vector>

#include "settings/direct_input.h"

class FakeMouse : public IDirectInputDevice8A {
public:
    // Compared by content with the method's own name, so it must be spelled exactly, as in
    // "Acquire"; one name at a time can fail.
    std::string failing;
    // In call order, failed calls included.
    std::vector<std::string> calls;
    // Starts at 1 for the reference the creator holds. Reaching 0 destroys nothing, so the fake
    // can live on the stack or as a member and its count can still be read afterwards.
    ULONG refs = 1;
    // What GetDeviceState answers, and how often it was asked.
    DIMOUSESTATE2 state = {};
    HRESULT stateResult = DI_OK;
    int stateReads = 0;
    bool readsNeedAcquire = false;
    // Set by a successful Acquire and never cleared here, Unacquire included; a test that wants
    // the device lost again has to reset it.
    bool acquired = false;

    // Logs before deciding, so a call that is made to fail still shows in the list.
    HRESULT Answer(const char* name) {
        calls.push_back(name);
        return failing == name ? DIERR_GENERIC : DI_OK;
    }
    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT) override { return Answer("SetDataFormat"); }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return Answer("SetCooperativeLevel"); }
    STDMETHOD(Acquire)() override {
        HRESULT result = Answer("Acquire");
        if (SUCCEEDED(result)) acquired = true;
        return result;
    }
    // From here on, methods answering E_NOTIMPL leave no entry in calls.
    STDMETHOD(GetCapabilities)(LPDIDEVCAPS) override { return E_NOTIMPL; }
    STDMETHOD(EnumObjects)(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetProperty)(REFGUID, LPDIPROPHEADER) override { return E_NOTIMPL; }
    STDMETHOD(SetProperty)(REFGUID, LPCDIPROPHEADER) override { return E_NOTIMPL; }
    STDMETHOD(Unacquire)() override { return E_NOTIMPL; }
    // The checks run in a fixed order: acquisition, then the result the test chose, then the
    // arguments. A refused read leaves the caller's buffer untouched.
    STDMETHOD(GetDeviceState)(DWORD size, LPVOID data) override {
        // Counted ahead of the checks, so refused reads are included.
        ++stateReads;
        if (readsNeedAcquire && !acquired) return DIERR_NOTACQUIRED;
        if (FAILED(stateResult)) return stateResult;
        // Only the full DIMOUSESTATE2 size passes; the smaller DIMOUSESTATE, with four buttons
        // instead of eight, is refused.
        if (size != sizeof state || !data) return DIERR_INVALIDPARAM;
        // The state is not reset by reading: an lX of 5 is reported again on each read until the
        // test changes it.
        std::memcpy(data, &state, sizeof state);
        return DI_OK;
    }
    STDMETHOD(GetDeviceData)(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetEventNotification)(HANDLE) override { return E_NOTIMPL; }
    STDMETHOD(GetObjectInfo)(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(CreateEffect)(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override { return E_NOTIMPL; }
    STDMETHOD(EnumEffects)(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetEffectInfo)(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(GetForceFeedbackState)(LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(SendForceFeedbackCommand)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumCreatedEffectObjects)(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(Escape)(LPDIEFFESCAPE) override { return E_NOTIMPL; }
    STDMETHOD(Poll)() override { return E_NOTIMPL; }
    STDMETHOD(SendDeviceData)(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumEffectsInFile)(LPCSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(WriteEffectToFile)(LPCSTR, DWORD, LPDIFILEEFFECT, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(BuildActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetImageInfo)(LPDIDEVICEIMAGEINFOHEADERA) override { return E_NOTIMPL; }
};

// Owns the mouse by value, so device pointers it gave out are valid only while this object lives.
class FakeInput : public IDirectInput8A {
public:
    FakeMouse mouse;
    STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed answers: references to this object are not tracked, unlike the mouse's.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // Takes any GUID and gives the same mouse each time without raising its count; the initial 1
    // serves as the caller's reference.
    STDMETHOD(CreateDevice)(REFGUID, LPDIRECTINPUTDEVICE8A* device, LPUNKNOWN) override {
        *device = &mouse;
        return DI_OK;
    }
    STDMETHOD(EnumDevices)(DWORD, LPDIENUMDEVICESCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetDeviceStatus)(REFGUID) override { return E_NOTIMPL; }
    STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(HINSTANCE, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(FindDevice)(REFGUID, LPCSTR, LPGUID) override { return E_NOTIMPL; }
    STDMETHOD(EnumDevicesBySemantics)(LPCSTR, LPDIACTIONFORMATA, LPDIENUMDEVICESBYSEMANTICSCBA, LPVOID,
                                      DWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(ConfigureDevices)(LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSA, DWORD, LPVOID) override {
        return E_NOTIMPL;
    }
};
