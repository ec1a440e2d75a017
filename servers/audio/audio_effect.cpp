#include "servers/audio/audio_effect.h"

AudioEffect::AudioEffect() {
}
