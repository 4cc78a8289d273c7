#pragma once
// The one symbol a bundle exports. The host dlopens lib<name>.so with
// RTLD_LOCAL, looks up velm4_bundle_entry and gets the bundle's name and a
// factory for its patch class.
//
// In a bundle's source, once:
//   VELM4_BUNDLE("velmimage", velmimage::VelmImagePlugIn)
// or, when the bundle keeps its Qt resources in a static library that needs
// Q_INIT_RESOURCE, with a set-up function run once before the first patch:
//   static void initResources() { Q_INIT_RESOURCE(velmimage); }
//   VELM4_BUNDLE_WITH_INIT("velmimage", velmimage::VelmImagePlugIn, initResources)
// Resources listed in the bundle target's own sources register themselves
// at load time and need nothing. Prefix them with the bundle name
// (":/velmimage/SimpleTextSettings.ui"): the resource tree is process-wide.

#include "platform/qc/QCPlugIn.h"

namespace platform::qc {

// Raised whenever QCPlugIn, Port, Value or BundleInfo change shape.
inline constexpr int kBundleAbiVersion = 1;

struct BundleInfo {
    int abiVersion;
    const char* name;            // the bundle's name, e.g. "velmimage"
    QCPlugIn* (*create)();       // a new patch instance; the host deletes it
    void (*initialize)();        // may be null; called once after loading
};

using BundleEntryFunction = const BundleInfo* (*)();
inline constexpr const char* kBundleEntrySymbol = "velm4_bundle_entry";

}  // namespace platform::qc

#define VELM4_BUNDLE_WITH_INIT(NAME, CLASS, INIT)                                            \
    extern "C" __attribute__((visibility("default"))) const ::platform::qc::BundleInfo*    \
    velm4_bundle_entry()                                                                    \
    {                                                                                       \
        static const ::platform::qc::BundleInfo info{                                       \
            ::platform::qc::kBundleAbiVersion, NAME,                                        \
            []() -> ::platform::qc::QCPlugIn* { return new CLASS(); }, INIT};               \
        return &info;                                                                       \
    }

#define VELM4_BUNDLE(NAME, CLASS) VELM4_BUNDLE_WITH_INIT(NAME, CLASS, nullptr)
