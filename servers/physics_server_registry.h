#ifndef SERVERS_PHYSICS_SERVER_REGISTRY_H
#define SERVERS_PHYSICS_SERVER_REGISTRY_H

// The physics engines of one dimension, by name, each with its factory; the
// default is the one made default with the highest priority. The 3D and 2D
// managers are twins: they declare their members with the first macro and
// define them in their own source file with the second, so that their
// reports name that file.
//
// Searches and the published list of choices run newest first. Entries are
// never removed during a run; clear() exists for tests.

#include "core/error_macros.h"
#include "core/object.h"
#include "core/project_settings.h"
#include "core/ustring.h"
#include "core/vector.h"

#define PHYSICS_SERVER_REGISTRY_DECLARE(m_server, m_callback, m_list) \
	struct ClassInfo {                                                 \
		String name;                                                   \
		m_callback create_callback = nullptr;                          \
	};                                                                 \
                                                                       \
private:                                                               \
	static Vector<ClassInfo> m_list;                                   \
	static int default_server_id;                                      \
	static int default_server_priority;                                \
                                                                       \
public:                                                                \
	/* The project setting that names the engine to start. */          \
	static const String setting_property_name;                         \
	/* Appends the engine, then republishes the choices. */            \
	static void register_server(const String &p_name, m_callback p_creat_callback); \
	/* Only a strictly greater priority replaces the default. */       \
	static void set_default_server(const String &p_name, int p_priority = 0); \
	static int find_server_id(const String &p_name);                   \
	static int get_servers_count();                                    \
	static String get_server_name(int p_id);                           \
	static m_server *new_default_server();                             \
	/* Null, silently, when no engine has that name. */                \
	static m_server *new_server(const String &p_name);                 \
	/* "DEFAULT" then the names, newest first, as the choices. */      \
	static void on_servers_changed();                                  \
	/* Forgets every engine (tests). */                                \
	static void clear();

#define PHYSICS_SERVER_REGISTRY_DEFINE(m_manager, m_server, m_callback, m_list) \
	Vector<m_manager::ClassInfo> m_manager::m_list;                                \
	int m_manager::default_server_id = -1;                                         \
	int m_manager::default_server_priority = -1;                                   \
                                                                                   \
	void m_manager::on_servers_changed() {                                         \
		String names("DEFAULT");                                                   \
		for (int i = get_servers_count() - 1; 0 <= i; --i) {                       \
			names += "," + m_list[i].name;                                         \
		}                                                                          \
		/* Without settings (an engine registered before start-up made them) there is nothing to publish. */ \
		if (ProjectSettings::get_singleton()) {                                    \
			ProjectSettings::get_singleton()->set_custom_property_info(setting_property_name, PropertyInfo(Variant::STRING, setting_property_name, PROPERTY_HINT_ENUM, names)); \
		}                                                                          \
	}                                                                              \
                                                                                   \
	void m_manager::register_server(const String &p_name, m_callback p_creat_callback) { \
		ERR_FAIL_COND(!p_creat_callback);                                          \
		ERR_FAIL_COND(find_server_id(p_name) != -1);                               \
		ClassInfo info;                                                            \
		info.name = p_name;                                                        \
		info.create_callback = p_creat_callback;                                   \
		m_list.push_back(info);                                                    \
		on_servers_changed();                                                      \
	}                                                                              \
                                                                                   \
	void m_manager::set_default_server(const String &p_name, int p_priority) {     \
		const int id = find_server_id(p_name);                                     \
		ERR_FAIL_COND(id == -1);                                                   \
		if (default_server_priority < p_priority) {                                \
			default_server_id = id;                                                \
			default_server_priority = p_priority;                                  \
		}                                                                          \
	}                                                                              \
                                                                                   \
	int m_manager::find_server_id(const String &p_name) {                          \
		for (int i = m_list.size() - 1; 0 <= i; --i) {                             \
			if (p_name == m_list[i].name) {                                        \
				return i;                                                          \
			}                                                                      \
		}                                                                          \
		return -1;                                                                 \
	}                                                                              \
                                                                                   \
	int m_manager::get_servers_count() {                                           \
		return m_list.size();                                                      \
	}                                                                              \
                                                                                   \
	String m_manager::get_server_name(int p_id) {                                  \
		ERR_FAIL_INDEX_V(p_id, get_servers_count(), String());                     \
		return m_list[p_id].name;                                                  \
	}                                                                              \
                                                                                   \
	m_server *m_manager::new_default_server() {                                    \
		ERR_FAIL_COND_V(default_server_id == -1, NULL);                            \
		return m_list[default_server_id].create_callback();                        \
	}                                                                              \
                                                                                   \
	m_server *m_manager::new_server(const String &p_name) {                        \
		const int id = find_server_id(p_name);                                     \
		if (id == -1) {                                                            \
			return nullptr;                                                        \
		}                                                                          \
		return m_list[id].create_callback();                                       \
	}                                                                              \
                                                                                   \
	void m_manager::clear() {                                                      \
		m_list.clear();                                                            \
		default_server_id = -1;                                                    \
		default_server_priority = -1;                                              \
	}

#endif // SERVERS_PHYSICS_SERVER_REGISTRY_H
