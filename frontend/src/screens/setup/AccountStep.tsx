// The second step: a Microsoft account, or an offline name.
import MicrosoftSignInButton from "../../components/MicrosoftSignIn";
import OfflineAccountForm from "../../components/OfflineAccountForm";
import type { SetupStore } from "./setupStore";

export default function AccountStep(props: { store: SetupStore }) {
  const store = props.store;
  return (
    <section class="setup-step step-account">
      <h1 class="setup-title">Conecta tu Cuenta</h1>
      <p class="setup-subtitle">¿Cómo deseas entrar al servidor?</p>
      <div class="setup-accounts">
        <div class="setup-card card-premium">
          <div class="setup-tile tile-microsoft">
            <svg viewBox="0 0 32 32" width="32" height="32" aria-hidden="true">
              <rect x="1" y="1" width="14" height="14" />
              <rect x="17" y="1" width="14" height="14" />
              <rect x="1" y="17" width="14" height="14" />
              <rect x="17" y="17" width="14" height="14" />
            </svg>
          </div>
          <h3>Cuenta Premium</h3>
          <p>Recomendado. Usa tu cuenta oficial de Minecraft comprada.</p>
          <MicrosoftSignInButton
            class="setup-ms-button"
            signingIn={store.busy()}
            label="Iniciar con Microsoft"
            busyLabel="Iniciando..."
            onStart={() => void store.startMicrosoft()}
          />
        </div>
        <div class="setup-divider">O</div>
        <div class="setup-card card-offline">
          <div class="setup-tile tile-offline">🏴‍☠️</div>
          <h3>Cuenta No Premium</h3>
          <p>Juega sin cuenta oficial. Tu nombre será tu identidad.</p>
          <OfflineAccountForm
            class="setup-offline-form"
            clearOnSubmit={false}
            disabled={store.busy()}
            placeholder="Tu Nombre de Usuario"
            buttonText="Entrar"
            onSubmit={(text) => void store.enterOffline(text)}
          />
        </div>
      </div>
    </section>
  );
}
