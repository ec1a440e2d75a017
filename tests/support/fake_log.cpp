#include "support/fake_log.h"

void FakeLog::add(FakeCall p_call) {
	if (!recording) {
		return;
	}
	std::lock_guard<std::mutex> lock(mutex);
	calls.push_back(std::move(p_call));
}

std::vector<FakeCall> FakeLog::get() const {
	std::lock_guard<std::mutex> lock(mutex);
	return calls;
}

std::vector<std::string> FakeLog::names() const {
	std::lock_guard<std::mutex> lock(mutex);
	std::vector<std::string> out;
	for (const FakeCall &c : calls) {
		out.push_back(c.name);
	}
	return out;
}

std::vector<FakeCall> FakeLog::named(const std::string &p_name) const {
	std::lock_guard<std::mutex> lock(mutex);
	std::vector<FakeCall> out;
	for (const FakeCall &c : calls) {
		if (c.name == p_name) {
			out.push_back(c);
		}
	}
	return out;
}

int FakeLog::count(const std::string &p_name) const {
	return int(named(p_name).size());
}

void FakeLog::clear() {
	std::lock_guard<std::mutex> lock(mutex);
	calls.clear();
}
