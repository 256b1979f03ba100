/*
 * Keeps passwords as items in the desktop keyring through libsecret's blocking calls, turning the
 * library's results into the store's own values and refusals. Every public method opens a fresh
 * service connection, directly or through the shared search, and releases it on return, so no
 * connection outlives a call. Reads go through one search, which either yields a whole map of
 * passwords by reference or fails; storing and removing address one item by its attributes. GLib
 * errors end up in one translator that picks the failure kind.
 */
#include "core/secret_service.h"

#include <libsecret/secret.h>

#include <memory>

#include "core/keyring_reference.h"

namespace stakeboard {

namespace {

using Refusal = SecretStore::Refusal;
using Failure = SecretStore::Failure;

const SecretSchema* passwordSchema() {
    // The null name ends the attribute list. With no flags set, libsecret matches the schema's
    // name as well as the attributes, so changing this name would hide items already stored.
    static const SecretSchema schema = {"network.vorn.stakeboard.RpcPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"ref", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Attribute tables hold a bare pointer into this string, so it has to outlive them.
const std::string application(KeyringApplication);

// One deleter for three GLib types, chosen by overload. unique_ptr skips it for a null pointer,
// which these release functions do not accept.
struct Unref {
    void operator()(SecretService* service) const { g_object_unref(service); }
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
    void operator()(GError* error) const { g_error_free(error); }
};

// The console's words for a failure of the service; the library's own message follows.
Refusal refusal(GError* raw) {
    // Takes ownership of the error. A null one is accepted and falls through to Failure::Other
    // with an empty detail.
    std::unique_ptr<GError, Unref> error(raw);
    const std::string said = error ? error->message : "";
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        return {Failure::Locked, Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串已锁定：%1"), said)};
    }
    if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)) {
        return {Failure::Absent, Text(QT_TRANSLATE_NOOP("CoreText", "无法连接系统钥匙串：%1"), said)};
    }
    return {Failure::Other, Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串出错：%1"), said)};
}

Refusal lockedRefusal() {
    return {Failure::Locked, Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串已锁定"))};
}

std::expected<std::unique_ptr<SecretService, Unref>, Refusal> openService() {
    GError* error = nullptr;
    // Opening the session here as well brings a failure to set up the transfer of secrets out now,
    // before any item is touched.
    SecretService* service = secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION), nullptr, &error);
    if (service == nullptr) {
        return std::unexpected(refusal(error));
    }
    return std::unique_ptr<SecretService, Unref>(service);
}

// The attributes of one item, or of every item of the console when `reference` is null. The table borrows.
std::unique_ptr<GHashTable, Unref> attributes(const std::string* reference) {
    // Made without destroy functions, so freeing the table leaves the strings alone. `reference`
    // must stay alive as long as the table; callers pass the table as a temporary, which lasts
    // until the blocking call returns.
    std::unique_ptr<GHashTable, Unref> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("application"), const_cast<char*>(application.c_str()));
    if (reference != nullptr) {
        g_hash_table_insert(table.get(), const_cast<char*>("ref"), const_cast<char*>(reference->c_str()));
    }
    return table;
}

// Whether the collection the console stores into (the "default" alias) is there and locked. A locked collection
// lists no items to a search, so its items would look missing.
bool defaultCollectionLocked(SecretService* service) {
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // Null without an error means that no collection has the alias. A failed query also counts as
    // not locked, leaving the caller's next request to report its own error.
    if (collection == nullptr) {
        if (error != nullptr) {
            g_error_free(error);
        }
        return false;
    }
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    return locked;
}

// Every item matching `reference` (all of the console's when null), their passwords by reference. Locked items
// are not unlocked: their presence fails the search as Locked.
std::expected<std::map<std::string, std::string>, Refusal> search(const std::string* reference) {
    auto service = openService();
    if (!service) {
        return std::unexpected(service.error());
    }
    if (defaultCollectionLocked(service->get())) {
        return std::unexpected(lockedRefusal());
    }
    GError* error = nullptr;
    GList* items = secret_service_search_sync(
        service->get(), passwordSchema(), attributes(reference).get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    // An empty result is a null list too, so only the error tells a failure from no matches.
    if (error != nullptr) {
        return std::unexpected(refusal(error));
    }
    std::map<std::string, std::string> found;
    bool locked = false;
    for (GList* node = items; node != nullptr; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        GHashTable* held = secret_item_get_attributes(item);
        const char* ref = static_cast<const char*>(g_hash_table_lookup(held, "ref"));
        // A null value stands for a locked item, or for an unlocked one whose secret was not
        // loaded; both fail the search.
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (value == nullptr) {
            // The loop goes on so that the remaining items are still walked and released normally;
            // the map gathered is then discarded, since a partial one would make locked passwords
            // look missing.
            locked = true;
        } else if (ref != nullptr && IsKeyringReference(ref)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            // Copied by length, so a zero byte inside a password does not cut it short. If two
            // items carry the same reference, the later one in the list wins.
            found[ref] = std::string(bytes, length);
        }
        if (value != nullptr) {
            secret_value_unref(value);
        }
        // `ref` points into this table, so it is released only after the last use of `ref`.
        g_hash_table_unref(held);
    }
    g_list_free_full(items, g_object_unref);
    if (locked) {
        return std::unexpected(lockedRefusal());
    }
    return found;
}

}  // namespace

std::expected<void, Refusal> SecretServiceStore::Store(const std::string& reference, const std::string& label,
                                                       const std::string& password) {
    auto service = openService();
    if (!service) {
        return std::unexpected(service.error());
    }
    SecretValue* value = secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
    GError* error = nullptr;
    // An item with the same attributes is updated in place, which is how a second store under one
    // reference replaces the password.
    const gboolean stored = secret_service_store_sync(service->get(), passwordSchema(), attributes(&reference).get(),
                                                      SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error);
    secret_value_unref(value);
    if (!stored) {
        return std::unexpected(refusal(error));
    }
    return {};
}

std::expected<std::string, Refusal> SecretServiceStore::Lookup(const std::string& reference) {
    auto found = search(&reference);
    if (!found) {
        return std::unexpected(found.error());
    }
    const auto item = found->find(reference);
    // A search without matches succeeds with an empty map; it becomes Failure::Missing only here.
    if (item == found->end()) {
        return std::unexpected(
            Refusal{Failure::Missing, Text(QT_TRANSLATE_NOOP("CoreText", "系统钥匙串中没有该密码"))});
    }
    return item->second;
}

std::expected<void, Refusal> SecretServiceStore::Remove(const std::string& reference) {
    auto service = openService();
    if (!service) {
        return std::unexpected(service.error());
    }
    GError* error = nullptr;
    secret_service_clear_sync(service->get(), passwordSchema(), attributes(&reference).get(), nullptr, &error);
    // The call's own result is also false when nothing matched, so only the error decides:
    // removing an absent item succeeds.
    if (error != nullptr) {
        return std::unexpected(refusal(error));
    }
    return {};
}

std::expected<std::map<std::string, std::string>, Refusal> SecretServiceStore::LookupAll() {
    // Null leaves `ref` out of the query, so the application attribute alone selects the items.
    return search(nullptr);
}

}  // namespace stakeboard
