// Node: remote calls and sets, the rules on who may make them, and the
// network master.

#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/script_language.h"

#include <stddef.h>
#include <stdint.h>

namespace {

// The script's modes carry the same numbers as the node's.
Node::RPCMode _from_script_mode(ScriptInstance::RPCMode p_mode) {
	return Node::RPCMode(int(p_mode));
}

// The mode a received call or set is judged by: the table's, unless it has
// no entry or an entry outside the names; then the script's; -1 for none.
int _receipt_mode(const Map<StringName, Node::RPCMode> &p_table, const StringName &p_name, const ScriptInstance *p_script, bool p_set) {
	const Map<StringName, Node::RPCMode>::Element *E = p_table.find(p_name);
	if (E && E->get() >= Node::RPC_MODE_DISABLED && E->get() <= Node::RPC_MODE_SLAVE) {
		return E->get();
	}
	if (!p_script) {
		return -1;
	}
	return _from_script_mode(p_set ? p_script->get_rset_mode(p_name) : p_script->get_rpc_mode(p_name));
}

// Whether p_mode lets a call or set from p_from in. r_known turns false
// for a mode outside the names, which the caller reports.
bool _receipt_allowed(const Node *p_node, int p_mode, int p_from, bool &r_known) {
	switch (p_mode) {
		case Node::RPC_MODE_DISABLED:
			return false;
		case Node::RPC_MODE_REMOTE:
		case Node::RPC_MODE_SYNC:
			return true;
		case Node::RPC_MODE_MASTER:
			return p_node->is_network_master();
		case Node::RPC_MODE_SLAVE:
			return !p_node->is_network_master() && p_from == p_node->get_network_master();
	}
	r_known = false;
	return false;
}

// How a send is carried out here: by the node, by its script only, or not.
enum LocalAction {
	LOCAL_NONE,
	LOCAL_NATIVE,
	LOCAL_SCRIPT,
};

// The action one mode asks for; r_send turns false only for a master
// acting alone.
bool _mode_acts_locally(const Node *p_node, Node::RPCMode p_mode, bool &r_send) {
	switch (p_mode) {
		case Node::RPC_MODE_SYNC:
			return true;
		case Node::RPC_MODE_MASTER:
			if (p_node->is_network_master()) {
				r_send = false; // no other peer is the master
				return true;
			}
			return false;
		case Node::RPC_MODE_SLAVE:
			return !p_node->is_network_master();
		default:
			return false;
	}
}

// The local action of a send that includes this peer: the table first;
// where it gives none, the script.
LocalAction _local_action(const Node *p_node, const Map<StringName, Node::RPCMode> &p_table, const StringName &p_name, bool p_set, bool &r_send) {
	r_send = true;
	const Map<StringName, Node::RPCMode>::Element *E = p_table.find(p_name);
	if (E && _mode_acts_locally(p_node, E->get(), r_send)) {
		return LOCAL_NATIVE;
	}
	const ScriptInstance *si = p_node->get_script_instance();
	if (!si || si->is_placeholder()) {
		return LOCAL_NONE;
	}
	Node::RPCMode mode = _from_script_mode(p_set ? si->get_rset_mode(p_name) : si->get_rpc_mode(p_name));
	return _mode_acts_locally(p_node, mode, r_send) ? LOCAL_SCRIPT : LOCAL_NONE;
}

} // namespace

// --- Network master ---

void Node::set_network_master(int p_peer_id, bool p_recursive) {
	data.network_master = p_peer_id;
	if (!p_recursive) {
		return;
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->set_network_master(p_peer_id, true);
	}
}

bool Node::is_network_master() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return get_tree()->get_network_unique_id() == data.network_master;
}

// --- Rules ---

void Node::rpc_config(const StringName &p_method, RPCMode p_mode) {
	if (p_mode == RPC_MODE_DISABLED) {
		data.rpc_methods.erase(p_method);
	} else {
		data.rpc_methods[p_method] = p_mode;
	}
}

void Node::rset_config(const StringName &p_property, RPCMode p_mode) {
	if (p_mode == RPC_MODE_DISABLED) {
		data.rpc_properties.erase(p_property);
	} else {
		data.rpc_properties[p_property] = p_mode;
	}
}

bool Node::can_call_rpc(const StringName &p_method, int p_from) const {
	bool known = true;
	const bool allowed = _receipt_allowed(this, _receipt_mode(data.rpc_methods, p_method, get_script_instance(), false), p_from, known);
	if (!known) {
		ERR_PRINT("RPC from " + itos(p_from) + " on unauthorized method attempted: " + String(p_method) + " on base: " + String(Variant(this)));
	}
	return allowed;
}

bool Node::can_call_rset(const StringName &p_property, int p_from) const {
	bool known = true;
	const bool allowed = _receipt_allowed(this, _receipt_mode(data.rpc_properties, p_property, get_script_instance(), true), p_from, known);
	if (!known) {
		ERR_PRINT("RSET from " + itos(p_from) + " on unauthorized property attempted: " + String(p_property) + " on base: " + String(Variant(this)));
	}
	return allowed;
}

// --- Sending ---

bool Node::_is_locally_eligible(int p_peer_id) const {
	if (p_peer_id == 0) {
		return true;
	}
	int self = get_tree()->get_network_unique_id();
	if (p_peer_id == self) {
		return true;
	}
	// In 64 bits: the negation of INT_MIN does not fit an int.
	return p_peer_id < 0 && -int64_t(p_peer_id) != int64_t(self);
}

void Node::rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND(!is_inside_tree());

	bool send = true;
	LocalAction local = LOCAL_NONE;
	if (_is_locally_eligible(p_peer_id)) {
		local = _local_action(this, data.rpc_methods, p_method, false, send);
	}

	if (send) {
		get_tree()->_rpc(this, p_peer_id, p_unreliable, false, p_method, p_arg, p_argcount);
	}

	// The local call comes after the send; its result is not wanted.
	if (local == LOCAL_NONE) {
		return;
	}
	Variant::CallError ce;
	if (local == LOCAL_NATIVE) {
		call(p_method, p_arg, p_argcount, ce);
	} else {
		get_script_instance()->call(p_method, p_arg, p_argcount, ce);
	}
	if (ce.error != Variant::CallError::CALL_OK) {
		String prefix = local == LOCAL_NATIVE ? "rpc() aborted in local call:  - " : "rpc() aborted in script local call:  - ";
		ERR_PRINT(prefix + Variant::get_call_error_text(this, p_method, p_arg, p_argcount, ce));
	}
}

// Performs a set here when its mode says so, before anything is sent. False
// when the set failed (reported); r_send tells whether to send after it.
bool Node::_rset_locally(const StringName &p_property, const Variant &p_value, bool &r_send) {
	LocalAction local = _local_action(this, data.rpc_properties, p_property, true, r_send);
	if (local == LOCAL_NATIVE) {
		bool valid = false;
		set(p_property, p_value, &valid);
		if (!valid) {
			ERR_PRINT("rset() aborted in local set, property not found:  - " + String(p_property));
			return false;
		}
	} else if (local == LOCAL_SCRIPT) {
		if (!get_script_instance()->set(p_property, p_value)) {
			ERR_PRINT("rset() aborted in local script set, property not found:  - " + String(p_property));
			return false;
		}
	}
	return true;
}

void Node::rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND(!is_inside_tree());

	bool send = true;
	if (_is_locally_eligible(p_peer_id) && !_rset_locally(p_property, p_value, send)) {
		return;
	}
	if (!send) {
		return;
	}
	const Variant *vptr = &p_value;
	get_tree()->_rpc(this, p_peer_id, p_unreliable, true, p_property, &vptr, 1);
}

// --- Fixed-argument forms ---

void Node::rpc(const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	rpcp(0, false, p_method, argptr, variant_arg_count(argptr));
}

void Node::rpc_unreliable(const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	rpcp(0, true, p_method, argptr, variant_arg_count(argptr));
}

void Node::rpc_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	rpcp(p_peer_id, false, p_method, argptr, variant_arg_count(argptr));
}

void Node::rpc_unreliable_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	rpcp(p_peer_id, true, p_method, argptr, variant_arg_count(argptr));
}

void Node::rset(const StringName &p_property, const Variant &p_value) {
	rsetp(0, false, p_property, p_value);
}

void Node::rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, false, p_property, p_value);
}

void Node::rset_unreliable(const StringName &p_property, const Variant &p_value) {
	rsetp(0, true, p_property, p_value);
}

void Node::rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value) {
	rsetp(p_peer_id, true, p_property, p_value);
}

// --- Script forms ---

namespace {

// The arguments of a script form: the target first in the id forms, then
// the method name. False, with the call error set, when they do not fit.
bool _check_bind_args(const Variant **p_args, int p_argcount, bool p_with_id, Variant::CallError &r_error) {
	int name_index = p_with_id ? 1 : 0;
	if (p_argcount < name_index + 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = name_index + 1;
		return false;
	}
	// Exact types: a whole float is no peer id, a NodePath no method name.
	if (p_with_id && p_args[0]->get_type() != Variant::INT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		return false;
	}
	if (p_args[name_index]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = name_index;
		r_error.expected = Variant::STRING;
		return false;
	}
	return true;
}

Variant _rpc_bind_form(Node *p_node, bool p_with_id, bool p_unreliable, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_bind_args(p_args, p_argcount, p_with_id, r_error)) {
		return Variant();
	}
	int skip = p_with_id ? 2 : 1;
	int peer_id = p_with_id ? int(*p_args[0]) : 0;
	StringName method = *p_args[skip - 1];
	p_node->rpcp(peer_id, p_unreliable, method, &p_args[skip], p_argcount - skip);
	r_error.error = Variant::CallError::CALL_OK;
	return Variant();
}

} // namespace

Variant Node::_rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_bind_form(this, false, false, p_args, p_argcount, r_error);
}

Variant Node::_rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_bind_form(this, false, true, p_args, p_argcount, r_error);
}

Variant Node::_rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_bind_form(this, true, false, p_args, p_argcount, r_error);
}

Variant Node::_rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	return _rpc_bind_form(this, true, true, p_args, p_argcount, r_error);
}
