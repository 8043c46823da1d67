#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

/** Points HOME, the XDG folders and the temporary folder (TMPDIR) at a
    fresh temporary folder for the lifetime of the object, so nothing a test
    writes lands in the real home, and what the code under test leaves in the
    temporary folder (a copy's lock file) does not outlive the test. The
    previous values come back and the folder is deleted at the end. */
class TemporaryHome
{
public:
    TemporaryHome() : folder (makeUniqueFolder())
    {
        set ("HOME", folder);
        set ("XDG_DATA_HOME", folder.getChildFile (".local/share"));
        set ("XDG_CACHE_HOME", folder.getChildFile (".cache"));
        set ("XDG_CONFIG_HOME", folder.getChildFile (".config"));
        const auto temporary = folder.getChildFile ("tmp");
        temporary.createDirectory();
        set ("TMPDIR", temporary);
    }

    ~TemporaryHome()
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        }
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    // mkdtemp: tests run in parallel processes, which must never share a home.
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("lumo2-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        return juce::File (juce::String (mkdtemp (pattern.data()) != nullptr ? pattern : std::string()));
    }

    void set (const char* name, const juce::File& value)
    {
        if (const char* old = std::getenv (name))
            saved[name] = std::string (old);
        else
            saved[name] = std::nullopt;
        setenv (name, value.getFullPathName().toRawUTF8(), 1);
    }

    juce::File folder;
    std::map<std::string, std::optional<std::string>> saved;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
