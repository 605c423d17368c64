#pragma once
// One forwarder for every entry of the method tables in d3d9_methods.h: call the same
// operation of Inner with the same arguments and hand back its result unchanged.
#define VARNOSET_FORWARD(ret, name, params, args) \
    ret STDMETHODCALLTYPE name params override { return Inner->name args; }
