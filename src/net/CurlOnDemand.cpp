// libcurl, loaded the first time a download or an FTP upload needs it.
//
// Linked in the usual way, libcurl brings some thirty shared libraries with it (TLS, Kerberos,
// LDAP, IDN, HTTP/2...), and the dynamic loader maps and binds every one of them before main:
// half of the start-up of `leafwright-cli list`, which never downloads anything. These
// functions stand in for the eleven of libcurl's that Leafwright calls, with its own
// signatures, and hand each call to the real one, found in libcurl.so.4 when first called.
// Without libcurl, curl_easy_init gives nothing and curl_global_init fails, which the callers
// report like any other failure to start a transfer.

#define CURL_DISABLE_TYPECHECK 1 // these are the functions themselves, not calls to check
#include <curl/curl.h>

#include <cstdarg>
#include <dlfcn.h>

namespace {

struct CurlApi {
    void* library = nullptr;
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
    char* (*easyEscape)(CURL*, const char*, int) = nullptr;
    void (*free)(void*) = nullptr;

    template <typename F> bool Find(F& function, const char* name)
    {
        function = reinterpret_cast<F>(::dlsym(library, name));
        return function != nullptr;
    }

    // Loads the library and every function, or nothing at all.
    CurlApi()
    {
        library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        const bool all = Find(globalInit, "curl_global_init") && Find(easyInit, "curl_easy_init")
            && Find(easySetopt, "curl_easy_setopt") && Find(easyPerform, "curl_easy_perform")
            && Find(easyCleanup, "curl_easy_cleanup") && Find(easyGetinfo, "curl_easy_getinfo")
            && Find(easyStrerror, "curl_easy_strerror") && Find(slistAppend, "curl_slist_append")
            && Find(slistFreeAll, "curl_slist_free_all") && Find(easyEscape, "curl_easy_escape")
            && Find(free, "curl_free");
        if (!all) {
            ::dlclose(library);
            *this = CurlApi(nullptr);
        }
    }
    explicit CurlApi(std::nullptr_t) { }
    bool Loaded() const { return library != nullptr; }
};

const CurlApi& Api()
{
    static const CurlApi api; // the loader's lock makes this safe from any thread
    return api;
}

} // namespace

// libcurl declares its two functions with a list of values with an enum just before the
// list, and starts reading the list from it in the same way; these must match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

extern "C" {

CURLcode curl_global_init(long flags)
{
    return Api().Loaded() ? Api().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    return Api().Loaded() ? Api().easyInit() : nullptr;
}

// The value after the option has the type the option's number range says (curl.h,
// CURLOPTTYPE_*), as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    if (!Api().Loaded())
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = Api().easySetopt(curl, option, va_arg(values, long));
    else if (option < CURLOPTTYPE_OFF_T)
        result = Api().easySetopt(curl, option, va_arg(values, void*)); // data and function pointers
    else if (option < CURLOPTTYPE_BLOB)
        result = Api().easySetopt(curl, option, va_arg(values, curl_off_t));
    else
        result = Api().easySetopt(curl, option, va_arg(values, void*));
    va_end(values);
    return result;
}

CURLcode curl_easy_perform(CURL* curl)
{
    return Api().Loaded() ? Api().easyPerform(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl)
{
    if (Api().Loaded())
        Api().easyCleanup(curl);
}

// Every piece of information is asked for with a pointer to where it goes.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    if (!Api().Loaded())
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, info);
    const CURLcode result = Api().easyGetinfo(curl, info, va_arg(values, void*));
    va_end(values);
    return result;
}

const char* curl_easy_strerror(CURLcode code)
{
    return Api().Loaded() ? Api().easyStrerror(code) : "libcurl (libcurl.so.4) could not be loaded";
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    return Api().Loaded() ? Api().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list)
{
    if (Api().Loaded())
        Api().slistFreeAll(list);
}

char* curl_easy_escape(CURL* curl, const char* text, int length)
{
    return Api().Loaded() ? Api().easyEscape(curl, text, length) : nullptr;
}

void curl_free(void* p)
{
    if (Api().Loaded())
        Api().free(p);
}

} // extern "C"

#pragma GCC diagnostic pop
