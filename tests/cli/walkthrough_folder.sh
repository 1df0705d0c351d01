# Sourced by the tests that run documented commands as written: makes WORK a fresh working
# folder where BUILD stands as build/normal, enters it, and leaves no TAVRIN_ variable and no
# settings of the user's in the way.
#   enter_walkthrough_folder BUILD WORK
enter_walkthrough_folder() {
    local build=$1 work=$2 variable
    rm -rf "$work"
    mkdir -p "$work/build" "$work/config"
    ln -s "$build" "$work/build/normal"
    cd "$work"
    for variable in $(env | sed -n 's/^\(TAVRIN_[A-Z_]*\)=.*/\1/p'); do unset "$variable"; done
    export XDG_CONFIG_HOME=$work/config
}
