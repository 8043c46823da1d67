#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

/** Points HOME (and the XDG folders) at a fresh temporary folder for the
    lifetime of the object, so every file the code under test writes lands
    there; restores the environment afterwards. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (auto* name : { "HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME" })
        {
            const char* value = std::getenv (name);
            saved.set (name, value != nullptr ? juce::String (value) : juce::String());
            wasSet.set (name, value != nullptr);
        }
        jassert (home.isDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CACHE_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~TemporaryHome()
    {
        for (auto& name : saved.getAllKeys())
        {
            if ((bool)wasSet[name])
                ::setenv (name.toRawUTF8(), saved[name].toRawUTF8(), 1);
            else
                ::unsetenv (name.toRawUTF8());
        }
        home.deleteRecursively (false);
    }

    // mkdtemp: test processes run in parallel and must never share a home.
    const juce::File home = []
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        return juce::File (juce::String (::mkdtemp (pattern.data()) != nullptr ? pattern : std::string()));
    }();

private:
    juce::StringPairArray saved;
    juce::NamedValueSet wasSet;
};
