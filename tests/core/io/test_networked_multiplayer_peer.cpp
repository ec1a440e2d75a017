#include "core/io/networked_multiplayer_peer.h"

#include "core/class_db.h"
#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/memory_multiplayer_peer.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> strings(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

} // namespace

TEST(NetworkedMultiplayerPeer, ConstantsAsScriptsSeeThem) {
	struct Case {
		const char *name;
		int value;
		const char *enumeration;
	};
	const Case cases[] = {
		{ "TRANSFER_MODE_UNRELIABLE", 0, "TransferMode" },
		{ "TRANSFER_MODE_UNRELIABLE_ORDERED", 1, "TransferMode" },
		{ "TRANSFER_MODE_RELIABLE", 2, "TransferMode" },
		{ "CONNECTION_DISCONNECTED", 0, "ConnectionStatus" },
		{ "CONNECTION_CONNECTING", 1, "ConnectionStatus" },
		{ "CONNECTION_CONNECTED", 2, "ConnectionStatus" },
		{ "TARGET_PEER_BROADCAST", 0, "" },
		{ "TARGET_PEER_SERVER", 1, "" },
	};
	List<String> names;
	ClassDB::get_integer_constant_list("NetworkedMultiplayerPeer", &names, true);
	std::vector<std::string> expected_names;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		expected_names.push_back(c.name);
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", c.name, &found), c.value);
		EXPECT_TRUE(found);
		EXPECT_EQ(str(ClassDB::get_integer_constant_enum("NetworkedMultiplayerPeer", c.name, true)), c.enumeration);
	}
	EXPECT_EQ(strings(names), expected_names);
	EXPECT_FALSE(ClassDB::can_instance("NetworkedMultiplayerPeer"));
}

TEST(NetworkedMultiplayerPeer, MethodsPropertiesAndSignalsInBindingOrder) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("NetworkedMultiplayerPeer", &methods, true);
	std::vector<std::string> method_names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		method_names.push_back(str(E->get().name));
	}
	// is_server is not for scripts: they ask the scene tree.
	EXPECT_EQ(method_names, (std::vector<std::string>{ "set_transfer_mode", "get_transfer_mode", "set_target_peer", "get_packet_peer", "poll", "get_connection_status", "get_unique_id", "set_refuse_new_connections", "is_refusing_new_connections" }));

	List<PropertyInfo> properties;
	ClassDB::get_property_list("NetworkedMultiplayerPeer", &properties, true);
	ASSERT_EQ(properties.size(), 2);
	const PropertyInfo &refuse = properties.front()->get();
	const PropertyInfo &mode = properties.back()->get();
	EXPECT_EQ(str(refuse.name), "refuse_new_connections");
	EXPECT_EQ(refuse.type, Variant::BOOL);
	EXPECT_EQ(str(mode.name), "transfer_mode");
	EXPECT_EQ(mode.type, Variant::INT);
	EXPECT_EQ(mode.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(str(mode.hint_string), "Unreliable,Unreliable Ordered,Reliable");

	List<MethodInfo> signals;
	ClassDB::get_signal_list("NetworkedMultiplayerPeer", &signals, true);
	std::vector<std::string> signal_texts;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		std::string text = str(E->get().name);
		for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next()) {
			text += " " + str(A->get().name) + ":" + str(Variant::get_type_name(A->get().type));
		}
		signal_texts.push_back(text);
	}
	std::sort(signal_texts.begin(), signal_texts.end());
	EXPECT_EQ(signal_texts, (std::vector<std::string>{ "connection_failed", "connection_succeeded", "peer_connected id:int", "peer_disconnected id:int", "server_disconnected" }));
}

// Scripts drive a transport through the bound names; a negative target
// leaves out one peer and never reaches the sender.
TEST(NetworkedMultiplayerPeer, ScriptCallsReachTheImplementation) {
	Ref<MemoryMultiplayerPeer> a = MemoryMultiplayerPeer::create(1);
	Ref<MemoryMultiplayerPeer> b = MemoryMultiplayerPeer::create(2);
	Ref<MemoryMultiplayerPeer> c = MemoryMultiplayerPeer::create(5);
	MemoryMultiplayerPeer::link(a, b);
	MemoryMultiplayerPeer::link(a, c);

	ErrorCapture capture;
	a->set("transfer_mode", NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED);
	a->call("set_target_peer", -5);
	a->call("put_var", 42);
	a->set("refuse_new_connections", true);
	EXPECT_EQ(int(a->get("transfer_mode")), 1);
	EXPECT_EQ(int(a->call("get_unique_id")), 1);
	EXPECT_EQ(int(a->call("get_connection_status")), NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	EXPECT_TRUE(bool(a->call("is_refusing_new_connections")));
	EXPECT_TRUE(capture.empty());

	ASSERT_EQ(a->sent.size(), 1u);
	EXPECT_EQ(a->sent[0].target, -5);
	EXPECT_EQ(a->sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED);
	EXPECT_EQ(int(b->call("get_available_packet_count")), 1);
	EXPECT_EQ(int(b->call("get_packet_peer")), 1);
	EXPECT_EQ(int(b->call("get_var")), 42);
	EXPECT_EQ(c->get_available_packet_count(), 0);
	EXPECT_EQ(a->get_available_packet_count(), 0);
}
