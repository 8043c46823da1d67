#pragma once

/** True in a tree built with the address or thread sanitizer: their shadow
    memory and allocators change what a process holds and how an allocation
    too large to make ends. */
#if defined(__has_feature)
    #if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
        #define LUMO2_SANITIZED_BUILD 1
    #endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    #define LUMO2_SANITIZED_BUILD 1
#endif

#ifdef LUMO2_SANITIZED_BUILD
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
