/*
 * Answers HTTP requests one at a time on a background thread, from tables that callers may change
 * while it runs. run() accepts a connection and passes it to answer(), which reads the request
 * head, records the path, looks up the reply and writes it. The tables and the request list are
 * shared under lock. A held or slow request delays the connections behind it.
 */
#include "support/LoopbackHttpServer.h"

namespace
{
constexpr int waitMs = 200;
constexpr int requestTimeoutMs = 5000;
} // namespace

LoopbackHttpServer::LoopbackHttpServer() : juce::Thread ("LoopbackHttpServer")
{
    // Port 0 lets the system choose a free port, which getBaseUrl() reads back. The thread starts
    // afterwards because run() waits on this listener.
    listener.createListener (0, "127.0.0.1");
    startThread();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag comes before the close, so the loop finds it set when its wait on the listener
    // ends.
    signalThreadShouldExit();
    listener.close();
    stopThread (5000);
}

void LoopbackHttpServer::serve (const juce::String& path, const juce::MemoryBlock& body)
{
    const juce::ScopedLock sl (lock);
    bodies[path] = body;
}

void LoopbackHttpServer::serve (const juce::String& path, const juce::String& body)
{
    serve (path, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
}

void LoopbackHttpServer::redirect (const juce::String& path, const juce::String& location)
{
    const juce::ScopedLock sl (lock);
    redirects[path] = location;
}

juce::String LoopbackHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

juce::StringArray LoopbackHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

void LoopbackHttpServer::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, waitMs) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client != nullptr)
            answer (*client);
    }
}

void LoopbackHttpServer::answer (juce::StreamingSocket& client)
{
    juce::String head;
    const auto deadline = juce::Time::getMillisecondCounter() + requestTimeoutMs;
    // The head may arrive in pieces, so reading goes on to the blank line that ends it, for at
    // most 5000 ms.
    while (! head.contains ("\r\n\r\n") && juce::Time::getMillisecondCounter() < deadline && ! threadShouldExit())
    {
        if (client.waitUntilReady (true, waitMs) != 1)
            continue;
        char buffer[1024];
        const auto n = client.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            return;
        head += juce::String::fromUTF8 (buffer, n);
    }

    // "GET /feed.xml HTTP/1.1" gives "/feed.xml"; a query string stays part of the path.
    const auto path = head.upToFirstOccurrenceOf ("\r\n", false, false)
                          .fromFirstOccurrenceOf ("GET ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    juce::MemoryBlock body;
    bool found = false;
    juce::String location;
    {
        // The path is recorded before the hold below, so a test can see a held request in
        // getRequests(). The reply is copied so that lock is free during the hold and the write.
        const juce::ScopedLock sl (lock);
        requests.add (path);
        if (const auto it = redirects.find (path); it != redirects.end())
            location = it->second;
        if (const auto it = bodies.find (path); it != bodies.end())
        {
            body = it->second;
            found = true;
        }
    }

    while (held && ! threadShouldExit())
        juce::Thread::sleep (10);

    // A redirect wins over a body served at the same path.
    if (location.isNotEmpty())
    {
        const auto moved =
            "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        client.write (moved.toRawUTF8(), (int) moved.getNumBytesAsUTF8());
        return;
    }

    // found tells an empty body, sent as 200 with length 0, from an unknown path, sent as 404.
    const auto header = juce::String (found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                        "Content-Length: " + juce::String ((juce::int64) body.getSize()) +
                        "\r\nConnection: close\r\n\r\n";
    client.write (header.toRawUTF8(), (int) header.getNumBytesAsUTF8());
    if (body.getSize() > 0)
        client.write (body.getData(), (int) body.getSize());
}
