// Bus layouts: the input is lines of "<property> <value>" written to a
// layout through its property hooks (a value "fx" is an effect, digits a
// number, "t"/"f" a flag, anything else a name); the layout is then
// applied to the server and one step is mixed with sound on every bus.

#include "fuzz_audio.h"
#include "fuzz_common.h"

#include "servers/audio_server.h"
#include "support/audio_test_driver.h"

namespace {

class FuzzEffectInstance : public AudioEffectInstance {
	ZVCLASS(FuzzEffectInstance, AudioEffectInstance);

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_count) override {
		for (int i = 0; i < p_count; i++) {
			p_dst[i] = p_src[i] * 0.5f;
		}
	}
};

class FuzzEffect : public AudioEffect {
	ZVCLASS(FuzzEffect, AudioEffect);

public:
	Ref<AudioEffectInstance> instance() override {
		Ref<FuzzEffectInstance> ins;
		ins.instance();
		return ins;
	}
};

void every_bus(void *) {
	AudioServer *as = AudioServer::get_singleton();
	for (int i = 0; i < as->get_bus_count(); i++) {
		AudioFrame *buf = as->thread_get_channel_mix_buffer(i, 0);
		for (int j = 0; buf && j < as->thread_get_mix_buffer_size(); j += 64) {
			buf[j] += AudioFrame(0.25f, -0.25f);
		}
	}
}

Variant value_of(const String &p_text) {
	if (p_text == "fx") {
		Ref<FuzzEffect> fx;
		fx.instance();
		return fx;
	}
	if (p_text == "t" || p_text == "f") {
		return p_text == "t";
	}
	if (p_text.is_valid_float()) {
		return p_text.to_double();
	}
	return p_text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	AudioTestDriver *driver = fuzz_audio_init();
	if (p_size > (1 << 16)) {
		return 0;
	}
	String text;
	text.parse_utf8((const char *)p_data, p_size);
	Ref<AudioBusLayout> layout;
	layout.instance();
	Vector<String> lines = text.split("\n");
	for (int i = 0; i < lines.size() && i < 512; i++) {
		String name = lines[i].get_slice(" ", 0);
		layout->set(name, value_of(lines[i].get_slice(" ", 1)));
		layout->get(name);
	}
	List<PropertyInfo> props;
	layout->get_property_list(&props);

	AudioServer *as = AudioServer::get_singleton();
	as->set_bus_layout(layout);
	as->add_callback(every_bus, nullptr);
	driver->mix(1024);
	as->remove_callback(every_bus, nullptr);
	as->generate_bus_layout();
	// Back to one bus, so inputs do not see each other's buses.
	as->set_bus_count(1);
	return 0;
}
