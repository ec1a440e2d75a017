#include "support/array_strings.h"

#include "core/ustring.h"
#include "core/variant.h"

std::vector<std::string> to_strings(const Array &p_list) {
	std::vector<std::string> out;
	for (int i = 0; i < p_list.size(); i++) {
		out.push_back(String(p_list[i]).utf8().get_data());
	}
	return out;
}
