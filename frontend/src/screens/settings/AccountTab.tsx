import AccountList from "../../components/AccountList";
import { createAccountBook } from "../../components/accountBook";
import MicrosoftSignInButton from "../../components/MicrosoftSignIn";
import { createMicrosoftSignIn } from "../../components/microsoftSignIn";
import OfflineAccountForm from "../../components/OfflineAccountForm";
import { alert } from "../../api/dialog";
import { useScope } from "../../core/scope";

export default function AccountTab() {
  const scope = useScope();
  const book = createAccountBook(scope);
  const signIn = createMicrosoftSignIn(scope, {
    onSuccess: () => void book.refresh(),
    onError: (message) => alert(`Error logging in: ${message}`),
    onStartFailed: (message) => alert(`Could not start login: ${message}`),
  });
  void book.refresh();

  return (
    <div class="settings-tab" data-tab="account">
      <h2 class="tab-title">Configuración de Cuenta</h2>
      <p class="tab-description">Administra tus cuentas de Minecraft.</p>

      <section class="settings-group">
        <div class="group-label">Cuentas Guardadas</div>
        <p class="group-text">Selecciona la cuenta que quieres usar para jugar.</p>
        <AccountList
          accounts={book.accounts()}
          signingIn={signIn.signingIn()}
          onChoose={(uuid) => void book.choose(uuid)}
          onRemove={(uuid) => void book.remove(uuid)}
          onReconnect={() => void signIn.start()}
        />
      </section>

      <section class="settings-group">
        <div class="group-label">Añadir Cuenta Offline</div>
        <p class="group-text">Crea una cuenta sin conexión (No Premium).</p>
        <OfflineAccountForm onSubmit={(text) => void book.addOffline(text)} />
      </section>

      <section class="settings-group">
        <div class="group-label">Añadir Cuenta Microsoft</div>
        <p class="group-text">Inicia sesión con tu cuenta de Microsoft (Premium).</p>
        <MicrosoftSignInButton signingIn={signIn.signingIn()} onStart={() => void signIn.start()} />
      </section>
    </div>
  );
}
